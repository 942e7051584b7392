#pragma once

#include "presentation/ControlPort.h"
#include "presentation/FrameBindings.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The widget of that object name nearest below the owner (breadth first): the owner's own
// control comes before a control of the same name inside one of its sub-frames, which lies
// deeper. None when there is no such widget.
QWidget* FindNearestWidget(QWidget* owner, const QString& name);

// Reaches the controls of a window by path: "Control" or "SubFrame/Control", each step the
// nearest widget of that object name below the previous one (the window for the first), so
// a window's own control wins over one of the same name inside a sub-frame. Every widget gets
// one port (makePort), made on first use and kept as long as the resolver: bindings hold
// their ports, so the resolver lives as long as they do.
//
// A window that makes its controls only when they are first needed (the device frame builds a
// page when it is first shown or its values are first used) gives a finder instead: every path
// then gets a port at once that knows its class and name, and finds its widget through the
// finder at its first use, which makes the widget if it is not there yet. A path the finder
// has no widget for, or one of another class, fails at that use with the resolver's message.
class QtControlResolver {
public:
    using WidgetFinder = std::function<QWidget*(const std::string& path)>;

    explicit QtControlResolver(QWidget* root);
    explicit QtControlResolver(WidgetFinder finder);
    ~QtControlResolver();
    QtControlResolver(const QtControlResolver&) = delete;
    QtControlResolver& operator=(const QtControlResolver&) = delete;

    // The port of the control at the path; none when there is no such control.
    ControlPort* Find(const std::string& path);
    // The port of the control at the path; throws platform::Exception naming the path when
    // there is no such control or when it is not of the expected class.
    ControlPort& Resolve(const std::string& path, ControlClass expected) const;
    // The same, as the device frame's bindings are built with it.
    const FrameControlResolver& FrameResolver() const { return frameResolver_; }

    // The port of a widget (made on first use).
    ControlPort* PortOf(QWidget* widget);
    // The widget behind a port this resolver gave (found, and made, as at the port's first
    // use); none for another port or a control that is not there.
    QWidget* WidgetOf(const ControlPort* port);

private:
    class DeferredPort;

    QWidget* FindWidget(const std::string& path) const;

    struct Entry {
        QPointer<QWidget> widget; // null once the widget was destroyed
        std::unique_ptr<ControlPort> port;
    };

    QPointer<QWidget> root_;
    WidgetFinder finder_;                                        // set: ports find their widgets at first use
    std::map<const QWidget*, Entry> ports_;
    // By path; the frame makes some six hundred of them while its window starts, and nothing
    // walks them in order.
    std::unordered_map<std::string, std::unique_ptr<DeferredPort>> deferred_;
    // Ports of destroyed widgets: a binding may still hold one (it then reads empty values).
    std::vector<std::unique_ptr<ControlPort>> retired_;
    FrameControlResolver frameResolver_;
};
