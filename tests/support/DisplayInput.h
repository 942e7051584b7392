#pragma once

// A person's keyboard and mouse on the X display of the test program's own (FramingDisplay,
// dax_add_test FRAMED): keys, clicks and wheel notches made by the X server's test extension
// (XTest), so that they reach the program as a person's do: the key goes to the window the
// window manager gave the focus and to the control that holds it there, the wheel to the
// widget under the pointer, whatever holds the focus.
//
// Each call returns once the server has taken the input; the program sees it when its event
// loop next reads the display (the test waits for what the input is to do).

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace testsupport {

class DisplayInput {
public:
    // X keysyms of the keys the tests press (X11/keysymdef.h).
    enum Keysym : uint32_t {
        kBackSpace = 0xff08,
        kTab = 0xff09,
        kReturn = 0xff0d,
        kEscape = 0xff1b,
        kDown = 0xff54,
        kShift = 0xffe1,
        kControl = 0xffe3,
        kLetterZ = 0x007a,
    };

    // On the display DISPLAY names (the framed display, once it runs).
    DisplayInput()
    {
        const char* display = std::getenv("DISPLAY");
        connection_ = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(connection_)) {
            failure_ = std::string("cannot connect to the display ") + (display != nullptr ? display : "(none)");
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        minKeycode_ = setup->min_keycode;
        maxKeycode_ = setup->max_keycode;
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
        if (xtest == nullptr || !xtest->present)
            failure_ = "the display has no XTEST extension";
    }
    ~DisplayInput()
    {
        if (connection_ != nullptr)
            xcb_disconnect(connection_);
    }
    DisplayInput(const DisplayInput&) = delete;
    DisplayInput& operator=(const DisplayInput&) = delete;

    // Empty while the input can be made; else why not.
    const std::string& Failure() const { return failure_; }

    // The window that has the keyboard's focus (the window manager gives it): where a key goes.
    uint32_t FocusWindow()
    {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const uint32_t window = reply != nullptr ? reply->focus : XCB_NONE;
        std::free(reply);
        return window;
    }

    // Where the server has the pointer: its place on the screen and the deepest window under it
    // (a program's top-level window, not the window manager's frame around it); for the message
    // of an input that did not reach the window meant.
    struct Pointer {
        int x = 0;
        int y = 0;
        uint32_t window = XCB_NONE;
    };
    Pointer PointerNow()
    {
        Pointer pointer;
        for (xcb_window_t window = root_; window != XCB_NONE;) {
            xcb_query_pointer_reply_t* reply =
                xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, window), nullptr);
            if (reply == nullptr)
                break;
            if (window == root_) {
                pointer.x = reply->root_x;
                pointer.y = reply->root_y;
            }
            window = reply->child;
            if (window != XCB_NONE)
                pointer.window = window;
            std::free(reply);
        }
        return pointer;
    }

    // The pointer to (x, y) of the screen.
    void MoveTo(int x, int y)
    {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        Sync();
    }

    // A click of the left button where the pointer is.
    void Click() { Button(1); }

    // The left button pressed where the pointer is, the pointer moved to (x, y) of the screen and
    // the button let go there.
    void DragTo(int x, int y)
    {
        Fake(XCB_BUTTON_PRESS, 1);
        Sync();
        MoveTo(x, y);
        Fake(XCB_BUTTON_RELEASE, 1);
        Sync();
    }

    // One notch of the wheel where the pointer is: away from the person (up) or towards.
    void Wheel(bool up) { Button(up ? 4 : 5); }

    // A key pressed and let go with `held` keys held down around it (kControl, kShift).
    void Press(uint32_t keysym, std::initializer_list<uint32_t> held = {})
    {
        for (uint32_t modifier : held)
            Fake(XCB_KEY_PRESS, Keycode(modifier));
        const uint8_t key = Keycode(keysym);
        Fake(XCB_KEY_PRESS, key);
        Fake(XCB_KEY_RELEASE, key);
        for (auto modifier = std::rbegin(held); modifier != std::rend(held); ++modifier)
            Fake(XCB_KEY_RELEASE, Keycode(*modifier));
        Sync();
    }

private:
    void Button(uint8_t button)
    {
        Fake(XCB_BUTTON_PRESS, button);
        Fake(XCB_BUTTON_RELEASE, button);
        Sync();
    }

    void Fake(uint8_t type, uint8_t detail)
    {
        xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // Returns once the server has handled every request sent before.
    void Sync()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // The key that makes `keysym` without a modifier; 0 (no key) when the keyboard has none.
    uint8_t Keycode(uint32_t keysym)
    {
        const uint8_t count = static_cast<uint8_t>(maxKeycode_ - minKeycode_ + 1);
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, minKeycode_, count), nullptr);
        uint8_t found = 0;
        if (map != nullptr) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int key = 0; key < count && found == 0; ++key) {
                if (map->keysyms_per_keycode > 0 && syms[key * map->keysyms_per_keycode] == keysym)
                    found = static_cast<uint8_t>(minKeycode_ + key);
            }
            std::free(map);
        }
        if (found == 0)
            failure_ = "no key makes keysym " + std::to_string(keysym);
        return found;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    uint8_t minKeycode_ = 8;
    uint8_t maxKeycode_ = 255;
    std::string failure_;
};

} // namespace testsupport
