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

#include <poll.h>

#include <chrono>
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
        if (connection_ != nullptr) {
            if (probe_ != XCB_NONE)
                xcb_destroy_window(connection_, probe_);
            xcb_disconnect(connection_);
        }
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

    // The major opcode of the server's input extension (XInputExtension), the extension byte of
    // its events; 0 when the server has none.
    uint8_t InputExtension()
    {
        const char name[] = "XInputExtension";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            connection_, xcb_query_extension(connection_, sizeof name - 1, name), nullptr);
        const uint8_t opcode = reply != nullptr && reply->present ? reply->major_opcode : 0;
        std::free(reply);
        return opcode;
    }

    // The window the window manager names active (_NET_ACTIVE_WINDOW): the one it last gave the
    // keyboard, and raised, on its own or at a program's request.
    uint32_t ManagedActiveWindow()
    {
        Watch();
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr);
        uint32_t window = XCB_NONE;
        if (reply != nullptr && xcb_get_property_value_length(reply) == sizeof window)
            window = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return window;
    }

    // How often the window manager has changed its active window since this input began.
    int ActiveWindowChanges()
    {
        Watch();
        Drain(std::chrono::milliseconds(0));
        return activeChanges_;
    }

    // True once the window manager has handled everything the display sent it before this call
    // (a click on a window it raises, a program's request to activate another): it answers a
    // request for a window's frame extents in turn, after those. False when it gave no answer
    // within `bound`.
    bool ManagerCaughtUp(std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        Watch();
        if (probe_ == XCB_NONE)
            return false;
        xcb_delete_property(connection_, probe_, extentsAtom_);
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = probe_;
        request.type = requestExtentsAtom_;
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        extentsAnswered_ = false;
        Sync();
        Drain(bound);
        return extentsAnswered_;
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

    // Watches the window manager's active window (property changes of the root window) and makes
    // the window its answers come to (a window never shown, which it does not manage): once.
    void Watch()
    {
        if (activeAtom_ != XCB_NONE || !failure_.empty())
            return;
        activeAtom_ = Atom("_NET_ACTIVE_WINDOW");
        requestExtentsAtom_ = Atom("_NET_REQUEST_FRAME_EXTENTS");
        extentsAtom_ = Atom("_NET_FRAME_EXTENTS");
        const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
        probe_ = xcb_generate_id(connection_);
        const uint32_t probeMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe_, root_, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &probeMask);
        Sync();
    }

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    // Takes the events that have come, counting the active window's changes and noting the
    // answer to a frame extents request; waits for more (the display's socket readable) until
    // that answer has come or `bound` has passed.
    void Drain(std::chrono::milliseconds bound)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    if (change->window == root_ && change->atom == activeAtom_)
                        ++activeChanges_;
                    else if (change->window == probe_ && change->atom == extentsAtom_ &&
                             change->state == XCB_PROPERTY_NEW_VALUE)
                        extentsAnswered_ = true;
                }
                std::free(event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (extentsAnswered_ || left.count() <= 0 || xcb_connection_has_error(connection_))
                return;
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(left.count()));
        }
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
    xcb_atom_t activeAtom_ = XCB_NONE;         // _NET_ACTIVE_WINDOW, once watched
    xcb_atom_t requestExtentsAtom_ = XCB_NONE; // _NET_REQUEST_FRAME_EXTENTS
    xcb_atom_t extentsAtom_ = XCB_NONE;        // _NET_FRAME_EXTENTS
    xcb_window_t probe_ = XCB_NONE;            // the window the window manager's answers come to
    int activeChanges_ = 0;
    bool extentsAnswered_ = false;
};

} // namespace testsupport
