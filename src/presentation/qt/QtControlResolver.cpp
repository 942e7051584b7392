/*
 * Maps slash-separated paths of object names to ControlPort objects in one of two modes. With a
 * root widget, FindWidget walks the tree at each lookup and PortOf makes or reuses the port of the
 * widget it finds. With a finder, FrameResolver hands out one DeferredPort per path, and that port
 * calls the finder and PortOf only when it is first used. Nothing shown here removes entries from
 * ports_, deferred_ or retired_.
 */
#include "QtControlResolver.h"

#include "QtControlPort.h"

#include "presentation/Texts.h"

#include "comm/Sysutil.h"
#include "platform/Exceptions.h"

#include <deque>

// Stands for the control at a path until it is first used: the class and the name are known
// from the path and the binding, everything else goes to the widget's own port, which the
// first use finds (and the finder makes).
class QtControlResolver::DeferredPort : public ControlPort {
public:
    DeferredPort(QtControlResolver& resolver, std::string path, ControlClass expected)
        : resolver_(resolver), path_(std::move(path)), expected_(expected)
    {
    }

    ControlClass Class() const override { return expected_; }
    // This uses only the path and never the widget: "SubFrame/Control" gives "Control", and a path
    // without a slash comes back whole.
    std::string ComponentName() const override
    {
        const size_t slash = path_.rfind('/');
        return slash == std::string::npos ? path_ : path_.substr(slash + 1);
    }
    std::string Text() const override { return Port().Text(); }
    void SetText(const std::string& text) override { Port().SetText(text); }
    void SetHint(const std::string& text, bool show) override { Port().SetHint(text, show); }
    bool IsVisible() const override { return Port().IsVisible(); }
    int32_t Value() const override { return Port().Value(); }
    bool SetValue(int32_t value) override { return Port().SetValue(value); }
    int32_t ItemCount() const override { return Port().ItemCount(); }
    std::optional<ControlLimits> Limits() const override { return Port().Limits(); }
    void SetFocus() override { Port().SetFocus(); }
    void SetTextColor(uint32_t color) override { Port().SetTextColor(color); }
    std::optional<ControlDate> Date() const override { return Port().Date(); }
    bool SetDate(const ControlDate& date) override { return Port().SetDate(date); }
    std::optional<ControlTime> Time() const override { return Port().Time(); }
    bool SetTime(const ControlTime& time) override { return Port().SetTime(time); }
    void SetUnknown() override { Port().SetUnknown(); }
    bool IsUnknown() const override { return Port().IsUnknown(); }
    void SetChangeHandler(std::function<void()> handler) override { Port().SetChangeHandler(std::move(handler)); }

private:
    // The finder runs on the first call only, and every later call is served from port_. A missing
    // widget, or a class other than the one fixed at construction, throws at that first use rather
    // than while the bindings are built.
    ControlPort& Port() const
    {
        if (port_ == nullptr) {
            QWidget* widget = resolver_.finder_(path_);
            if (widget == nullptr)
                throw platform::Exception(FormatText(presentation::kControlMissingFormat, path_.c_str()));
            ControlPort* port = resolver_.PortOf(widget);
            if (port->Class() != expected_)
                throw platform::Exception(FormatText(presentation::kControlClassWrongFormat, path_.c_str(),
                                                     ControlClassName(port->Class()), ControlClassName(expected_)));
            // This is set only after both checks pass, so a use that threw leaves port_ null and
            // the next use asks the finder again.
            port_ = port;
        }
        return *port_;
    }

    QtControlResolver& resolver_;
    std::string path_;
    ControlClass expected_;
    mutable ControlPort* port_ = nullptr; // the widget's own port, once found
};

QtControlResolver::QtControlResolver(QWidget* root)
    : root_(root), frameResolver_([this](const std::string& path, ControlClass) { return Find(path); })
{
}

QtControlResolver::QtControlResolver(WidgetFinder finder)
    : finder_(std::move(finder)), frameResolver_([this](const std::string& path, ControlClass expected) {
          // A repeated path returns the port made the first time, keeping the class of that first
          // request. The unique_ptr keeps the port's address fixed when the map rehashes, and the
          // returned pointer depends on that.
          std::unique_ptr<DeferredPort>& port = deferred_[path];
          if (!port)
              port = std::make_unique<DeferredPort>(*this, path, expected);
          return static_cast<ControlPort*>(port.get());
      })
{
}

// This is defined here, where DeferredPort is complete, because destroying the unique_ptrs in
// deferred_ needs the full type.
QtControlResolver::~QtControlResolver() = default;

// The search is breadth first over all QObject children. A non-widget child is never returned, but
// its own children are still searched. The owner itself is never compared.
QWidget* FindNearestWidget(QWidget* owner, const QString& name)
{
    std::deque<QObject*> pending(owner->children().begin(), owner->children().end());
    while (!pending.empty()) {
        QObject* object = pending.front();
        pending.pop_front();
        if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->objectName() == name)
            return widget;
        pending.insert(pending.end(), object->children().begin(), object->children().end());
    }
    return nullptr;
}

// Each segment searches below the previous match, starting at root_. A null root_ (for example
// once destroyed) gives nullptr. So do an empty segment (from a leading, trailing or doubled
// slash, or an empty path) and a step with no match.
QWidget* QtControlResolver::FindWidget(const std::string& path) const
{
    QWidget* current = root_.data();
    const QString full = QString::fromStdString(path);
    for (const QString& name : full.split(QLatin1Char('/'))) {
        if (current == nullptr || name.isEmpty())
            return nullptr;
        current = FindNearestWidget(current, name);
    }
    return current;
}

ControlPort* QtControlResolver::Find(const std::string& path)
{
    QWidget* widget = finder_ ? finder_(path) : FindWidget(path);
    return widget == nullptr ? nullptr : PortOf(widget);
}

// ports_ is keyed by raw address, and its QPointer turns null when the widget dies. If a new
// widget later gets the same address, the stale port moves to retired_ so its holders keep a live
// object, and a fresh port is made.
ControlPort* QtControlResolver::PortOf(QWidget* widget)
{
    Entry& entry = ports_[widget];
    if (entry.port && !entry.widget) {
        // Another widget now lives where a destroyed one was.
        retired_.push_back(std::move(entry.port));
    }
    if (!entry.port) {
        entry.widget = widget;
        entry.port = makePort(widget);
    }
    return entry.port.get();
}

// Both loops are linear scans. A deferred port's widget is fetched again through the finder, which
// may create it. A PortOf port gives its QPointer, which is null once the widget is destroyed.
QWidget* QtControlResolver::WidgetOf(const ControlPort* port)
{
    if (port == nullptr)
        return nullptr;
    for (const auto& [path, deferred] : deferred_) {
        if (deferred.get() == port)
            return finder_ ? finder_(path) : nullptr;
    }
    for (const auto& [widget, entry] : ports_) {
        if (entry.port.get() == port)
            return entry.widget.data();
    }
    return nullptr;
}

ControlPort& QtControlResolver::Resolve(const std::string& path, ControlClass expected) const
{
    return frameResolver_.Resolve(path, expected);
}
