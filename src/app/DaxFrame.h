#pragma once

#include "comm/ChanelHelper.h"
#include "device/Daxhelper.h"
#include "device/ProcessThread.h"
#include "presentation/DisplayOptions.h"
#include "presentation/ExchangeInfoContainer.h"
#include "presentation/FrameBindings.h"
#include "platform/Clock.h"

#include "ReportFeature.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct FrameWriteRow;
class QtControlResolver;
class TDaxInteractForm;
class TDaxReadAllForm;
class TDaxWriteAllForm;
class UserPrompts;
class TGoodTable;
class QDateEdit;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTimeEdit;
class QTimer;
class QTreeWidgetItem;

// The device editor in the main window's work panel: the page tree on the left and, on the
// right, the pages of current values, archives, journals and settings. The frame owns the
// instrument object with its register images, the bindings that move the images' fields to and
// from the pages' controls, the report state and the progress windows of read all and write
// all; the channel, the process pool, the log and the display options are the main window's
// and are handed in.
class TDax_Frame : public QWidget {
    Q_OBJECT

public:
    using LogCallback = TChanelHelperBase::LogCallback;
    // The page id a tree node carries.
    static constexpr int kPageIdRole = Qt::UserRole + 1;

    explicit TDax_Frame(QWidget* parent = nullptr);
    ~TDax_Frame() override;

    // Makes the tables every frame reads, once for the program: the bindings' descriptions,
    // the page of each control name and the controls with item lists of the frame's own. Plain
    // computation without widgets, safe on any thread; the main window runs it on another
    // thread while it builds its own widgets. A frame made without it makes them itself.
    static void PrepareTables();

    // Builds the tree and shows page 4; called once, right after construction. The automatic
    // read stays off until the main window sets it. A page is built, with its sub-frames set
    // up, its item lists filled and its service boxes hidden for good, when it is first shown
    // or anything first needs one of its controls (Page, FindControl, the bindings).
    void BuildPageTree();

    // The channel of the frame and of its instrument object; not owned.
    void SetChannel(TChanelHelperBase* channel);
    TChanelHelperBase* Channel() const { return channel_; }
    void SetPool(ProcessPool* pool) { pool_ = pool; }
    ProcessPool* Pool() const { return pool_; }
    // Where the frame's texts go, and the instrument object's (identification warnings).
    void SetLogCallback(LogCallback callback);
    // Keeps the options (not owned) and applies them.
    void SetOptions(DisplayOptions* options);
    const DisplayOptions* Options() const { return options_; }
    // Brings the bindings in line with the display options (values already shown take them
    // at their next show) and refills every table at once, under the image lock.
    void ApplyOptions();

    // The frame's side of the data and configuration files (DaxFrame_files.cpp).
    // Replaces the identification, the images and the records with those of a data file,
    // which is checked whole first (a bad one throws its text and changes nothing), then
    // refreshes every page and table as the end of a read all does.
    void LoadDataFile(std::span<const uint8_t> bytes);
    // The same with a file already checked whole (DaxHelper::CheckDataFileBytes).
    void LoadDataFile(DaxHelper::CheckedDataFile&& file);
    // Saves the instrument object's state as a data file; atomic, a failure throws its text.
    void SaveDataFile(const std::string& fileName) const;
    // The proposed data file name: model, serial number, date and time.
    std::string DataFileName() const;
    // True from the start of a read all until one ends whole or a data file is loaded: a read
    // all that failed or was stopped after it had replaced register images or the
    // identification, but not the records, leaves a state no data file may hold. One that
    // ended before it changed any of them leaves it as it was.
    bool ReadAllUnfinished() const { return readAllUnfinished_; }
    // Lets the write-all dialog choose the groups and their order, validates and stores them
    // into the setup image and saves their configuration file; atomic. False, with nothing
    // stored or written, when the choice is cancelled; a validation failure throws its text
    // with the focus on its field, and nothing is written.
    bool SaveConfigFile(const std::string& fileName);

    // Archive and journal tables (DaxFrame_archives.cpp).
    // Refills all 22 grids from the instrument object's record vectors with the display
    // options in force; the caller holds the image lock.
    void FillArchiveTables();
    // The decimal separator of the system's locale, which separator mode 0 shows.
    static char SystemDecimalSeparator();
    // The grid of an archive part (ArchivePart) and kind (ArchiveKind), its page built first;
    // none beyond them.
    TGoodTable* ArchiveGrid(uint32_t part, int32_t kind);
    // One archive page changed its sub-tab: the other three show the same one.
    void ArchivePageControlChange(QTabWidget* sender);
    // The averaging switch and reset of the measuring channels (binding group 0); both
    // controls stay hidden.
    void AveragingEnableClick();
    void AveragingResetClick();

    // While set, choosing a page reads it and the poll reads the shown current-value page.
    void SetAutoRequestFlag(bool on) { autoRequest_ = on; }
    bool AutoRequestFlag() const { return autoRequest_; }
    // The 3-second poll: reads the shown page when the flag is set and the page shows current values.
    void AutoRequest();
    // The channel is being opened: the instrument on the line may be another one, or this one
    // set otherwise meanwhile, so the first poll of each current-value page reads the settings
    // its layout and units follow again (a read of the page that comes first does it too).
    void ChannelOpening();
    // The one entry of every page read (choosing a page, the poll, the pages' read buttons):
    // starts the read of the page's register blocks as a page process, when the channel is
    // open. A poll (the 3-second read of current values) leaves out the settings blocks, is
    // skipped while the previous poll still runs, and is dropped silently when the pool is full.
    void ReadPage(int32_t pageId, int32_t subIndex, bool poll);

    // Process kinds of the pool and the operation ids of read all and write all.
    static constexpr int32_t kPageProcess = 0;
    static constexpr int32_t kReadAllProcess = 2;
    static constexpr int32_t kWriteAllProcess = 3;
    static constexpr int32_t kReadAllId = 104;
    static constexpr int32_t kWriteAllId = 105;
    static constexpr int32_t kNoPageId = -1; // the id of writes whose completion shows nothing

    // Where the modal dialogs run, and where the read-all and write-all dialogs come from (not
    // owned; asked for each time a command needs its dialog, so that the owner may make it
    // then; without one, or when it gives none, "Считать параметры" and "Записать параметры"
    // do nothing).
    using ReadAllFormSource = std::function<TDaxReadAllForm*()>;
    using WriteAllFormSource = std::function<TDaxWriteAllForm*()>;
    void SetPrompts(UserPrompts* prompts);
    void SetChoiceDialogs(ReadAllFormSource readAll, WriteAllFormSource writeAll);
    // The computer's clock for "Время с ПК" and for the time passed since the instrument's
    // clock was read (tests fix one); the machine's by default.
    void SetClock(const platform::Clock* clock) { clock_ = clock; }

    // The page of the clock ("Дата и время").
    static constexpr int32_t kClockPageId = 21;
    // The clock pickers take the instrument's time as they show it now (just read, or just
    // written) and follow it from here: the time shown plus the time passed since.
    void FollowClockFromPickers();
    // Moves the clock pickers on to the instrument's time of this moment. Once the user has
    // set a date or time of their own the pickers are left as they are and follow no more,
    // until the instrument's clock is read or written again. A timer calls it every second
    // while the page is shown; every write of the clock calls it first.
    void FollowInstrumentClock();
    // Whether the clock pickers follow the instrument's clock.
    bool ClockFollowing() const { return instrumentClock_.Following; }

    // Starts a process of the pool over the frame's instrument object with the frame's done
    // and error handlers; false when the pool refused it (it is full), which is printed.
    bool StartProcess(std::unique_ptr<ProcessAlgorithm> algorithm, int32_t kind, int32_t id, std::string finalMessage);
    bool StartProcess(std::unique_ptr<ProcessAlgorithm> algorithm, int32_t kind, int32_t id);
    bool StartProcess(std::unique_ptr<ProcessAlgorithm> algorithm, int32_t kind, std::string finalMessage);
    // The handlers of the frame's processes. Done shows what the operation read (or, for 104,
    // everything, also after a data file was loaded); error hides the progress window of read
    // all or write all, whose failure text has already reached the console.
    void OnProcessDone(int32_t id);
    void OnProcessError(int32_t id, int32_t error);

    // The pages' "Считать" buttons: read the shown page.
    void ReadPageParamsClick();
    // "Считать параметры" and "Записать параметры".
    void ReadAll();
    void WriteAll();
    // Validates and stores the binding groups of the chosen write-all items, item by item in
    // the order; a validation failure stops there (earlier items stay stored) and goes on to
    // the caller. The caller holds the image lock.
    void StoreWriteAllGroups(const std::vector<uint32_t>& order, uint32_t mask);
    // The write buttons: "Установить" of the shown setting page, and the page's other buttons
    // by the button pressed. Each validates and stores its group and writes its block.
    void WritePageParamsClick();
    void WriteParamsClick(QObject* sender);

    // The unit of every pressure binding: 0 MPa, otherwise kgf/cm².
    void SetPressureUnits(uint8_t unit);
    // The units the instrument is set to, as a read brought them (energy 0 Gcal, otherwise
    // GJ; pressure 0 MPa, otherwise kgf/cm²): the captions and pressure bindings of the
    // values it reports follow them, and those of the settings too unless the user has chosen
    // other units on "Общие" since it was last shown (UnitChosen).
    void ApplyPressureUnitCaptions(uint8_t energyUnit, uint8_t pressureUnit);
    // The user chose a unit on "Общие" (its list of energy units, or of pressure units, and the
    // item chosen): until the page is shown again from the instrument (its read or write, read
    // all, a data file), the settings of every page are captioned in that unit at once and a
    // pressure there is written in it; a pressure shown already is said in the new unit.
    void UnitChosen(bool energy, int32_t unit);

    // Page selection: the tree's change handler.
    void SelectTreeChange(QTreeWidgetItem* node);

    // The "Очистить" buttons of the signal and event pages (25 to 28): clear the page's
    // editors; nothing is written until the page's write button.
    void ClearSignal_0Click();
    void ClearSignal_1Click();
    void ClearSignal_2Click();
    void ClearEventsClick();

    // The tree's width the pages were designed beside; the tree is made wider when its items
    // need it.
    static constexpr int kDesignTreeWidth = 200;
    // The room the largest page needs: its contents whole, as its scroll area shows them
    // without scrolling, with the page's margins and its command buttons. The current values of
    // a heat system are the tallest page and the measuring channels the widest: both are built
    // for it, the others count as far as they have been built.
    QSize LargestPageSize();
    // The room the frame needs to show its tree and a page of that size without scrolling.
    QSize PagesSizeHint(const QSize& largestPage) const;
    // Whether the tallest and the widest page have been built (LargestPageSize builds them).
    bool LargestPagesBuilt() const;
    // The width of the page tree that shows its longest item whole, all nodes expanded.
    int TreeWidthHint() const;

    int32_t CurrentPageId() const { return currentPageId_; }
    // The help topic of the shown page; empty for every page but the general current values.
    const QString& HelpKeyword() const { return helpKeyword_; }
    // The widget of a page ("Page<id>"), built when first asked for; none for an id that names
    // no page (page 22 and ids outside 0 to 29).
    QWidget* Page(int32_t id);
    // Whether the page of an id has been built.
    bool PageBuilt(int32_t id) const { return pages_.count(id) != 0; }
    // The one way to a control of the pages: the widget at a path of object names ("Control"
    // or "SubFrame/Control", each step the nearest widget of that name), its page built first.
    // None when no page has it.
    QWidget* FindControl(const QString& path);
    template <typename Widget>
    Widget* Control(const QString& path)
    {
        return qobject_cast<Widget*>(FindControl(path));
    }
    DaxHelper& Helper() { return daxHelper_; }

    // The bindings of every page, under their binding groups; their passes run under the
    // image lock of the instrument object. Made on the main thread when first asked for (no
    // binding is used before the window shows), with the display options then set.
    ExchangeInfoContainer& Bindings();
    // Whether the bindings have been made yet.
    bool BindingsMade() const { return bindingsMade_; }
    // The frame's own fields the bindings show: the identification texts and the air-channel
    // words of both heat systems.
    FrameOwnFields& OwnFields() { return ownFields_; }
    // Copies the instrument object's identification texts (firmware version, model,
    // modification) into the frame's fields, under the image lock. Called before the
    // identification is shown.
    void CopyIdentification();

    // The progress windows of read all and write all (owned), made when first asked for.
    TDaxInteractForm* ReadAllWindow();
    TDaxInteractForm* WriteAllWindow();
    // What the report subsystems keep with the frame; none until they provide it.
    FrameReportState* ReportState() const { return reportState_.get(); }
    void SetReportState(std::unique_ptr<FrameReportState> state) { reportState_ = std::move(state); }

    // Passes a text to the log callback with no log target (it reaches the console).
    void Log(const std::string& text) const;

signals:
    // A page read was asked for (ReadPage).
    void PageReadRequested(int pageId, int subIndex, bool poll);
    // F1 while the focus is in the frame, with the shown page's help topic.
    void HelpRequested(const QString& keyword);
    // A page was built, the first time it was asked for; its controls are at the end of the
    // window's tab chain.
    void PageMade();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildBindings();
    // Runs a button's handler; a failure that escapes it is printed.
    void Guarded(const std::function<void()>& handler);

    // Exchanges (DaxFrame_exchange.cpp).
    // currentOnly: a page read that leaves out the settings blocks.
    ProcessDesctiptionStruct* Start(std::unique_ptr<ProcessAlgorithm> algorithm, int32_t kind, int32_t id,
                                    std::string finalMessage, bool poll, bool currentOnly = false);
    // The completion of a read: post-processing, then the groups it read.
    void CompleteProcess(int32_t id, bool poll, bool currentOnly);
    // Whether the settings that the layout of the current-value page of a read id follows
    // have been read (ids 0, 2 and 4; any other id answers true).
    bool LayoutSettingsRead(int32_t readId) const;
    // What the bindings cannot do by themselves after the read of an id: schemes, diagnostics,
    // the archive-clear caption, unit captions. The image lock is held.
    void OnGroupRead(int32_t id, bool cycleCounterChanged);
    // Whether the ADC cycle counter (IR 30474) differs from the one last shown; remembers it.
    bool TakeCycleCounterChange(bool force);
    void ShowDiagnostics();
    void DetachWindow(TDaxInteractForm* window);
    // Shows the progress window of a running read all or write all (of that kind); false
    // when none runs.
    bool BringBackRunning(int32_t kind, TDaxInteractForm* window);
    // Shows a process's progress in the window under the caption.
    void FollowProcess(TDaxInteractForm* window, ProcessDesctiptionStruct* entry, const char* caption);
    // One row of the write tables: validate and store the group, put a direct value, start
    // the write.
    void Write(const FrameWriteRow& row);
    // Shows the page of a binding's control when another page is shown, so that a refused
    // value gets the focus where the user sees it; that page is not read on the way.
    void ShowPageOf(const ExchangeInfo& binding);
    // The clock (DaxFrame_clock.cpp): its pickers, the following timer, following no more
    // (the pickers show a data file's clock), and the date and time the setup image holds in
    // 40001..40006 as the console prints them.
    QDateEdit* ClockDatePicker();
    QTimeEdit* ClockTimePicker();
    void StartClockFollowing();
    void StopClockFollowing();
    std::string ClockRegistersText() const;
    // The set-up of a page just built: its sub-frames, item lists, hidden service boxes, the
    // wiring of its buttons and sub-tabs, the unit captions and tables the frame shows already.
    void SetUpPage(int32_t id, QWidget* page);
    void SetUpSubFrames(QWidget* page);
    void FillItemLists(int32_t id);
    void HideServiceControls(int32_t id);
    void ConnectClearButtons(int32_t id);
    void ConnectCommands(int32_t id);
    // Wires the archive page's sub-tab and the averaging controls.
    void ConnectArchivePage(int32_t id);
    // The widget of that name on a page if the page's table gives it and the page is built;
    // builds nothing.
    QWidget* ControlOnPage(int32_t id, const QString& name) const;
    // The widget of that name among the pages built so far; builds nothing.
    QWidget* BuiltControl(const QString& name) const;
    // The unit captions of the pages built so far after the units last read (the settings'
    // after the units chosen).
    void ShowUnitCaptions();
    // The units of the settings' captions and pressures: those chosen, else those last read.
    std::pair<uint8_t, uint8_t> SettingUnits() const;
    // Brings the captions and the pressure bindings in line with the units last read and
    // those chosen.
    void ApplyUnits();
    // "Общие" is about to show the instrument's units again: the units chosen there are gone.
    void ForgetChosenUnits();
    // Refills the grids of the pages built so far (within: only those of that page); the
    // caller holds the image lock.
    void FillArchiveTables(QWidget* within);
    // Gives the tree its width hint (never less than its first width); the splitter keeps it
    // adjustable.
    void FitTreeWidth();

    // Declared in the order that makes destruction free the progress windows, the report
    // state, the bindings (and then the control ports they used) and the instrument object, in
    // that order, before the controls.
    DaxHelper daxHelper_;                     // goes before the controls that show its images
    FrameOwnFields ownFields_;                // identification texts and air-channel words
    std::unique_ptr<QtControlResolver> resolver_; // the controls' ports, which the bindings use
    ExchangeInfoContainer bindings_;
    bool bindingsMade_ = false;
    std::unique_ptr<FrameReportState> reportState_;
    std::unique_ptr<TDaxInteractForm> writeAllWindow_;
    std::unique_ptr<TDaxInteractForm> readAllWindow_;
    int32_t currentPageId_ = -1;              // the shown page; -1 while "Сервис" is chosen
    int32_t previousPageId_ = -1;
    int32_t pageSubIndex_ = 0;                // always 0; carried along with page reads
    TChanelHelperBase* channel_ = nullptr;    // the main window's; not owned
    ProcessPool* pool_ = nullptr;             // the main window's; not owned
    LogCallback log_;
    DisplayOptions* options_ = nullptr;       // the main window's; not owned
    bool autoRequest_ = false;
    bool readOnSelect_ = true; // cleared while the frame itself chooses a page
    bool archiveTabsChanging_ = false;        // an archive sub-tab change is being passed on
    QString helpKeyword_;
    UserPrompts* prompts_ = nullptr;          // not owned; the desktop's by default
    ReadAllFormSource readAllForm_;
    WriteAllFormSource writeAllForm_;
    const platform::Clock* clock_ = &platform::Clock::System();
    std::weak_ptr<void> pollRunning_;         // alive while the last poll's process is in the pool
    // The units the pressure bindings show (MPa until a read says): those of the values the
    // instrument reports, and those of the settings.
    bool reportedPressuresInKgf_ = false;
    bool settingPressuresInKgf_ = false;
    // Units the user chose on "Общие" that the page has not been shown from the instrument
    // since (energy, pressure).
    std::optional<uint8_t> chosenEnergyUnit_;
    std::optional<uint8_t> chosenPressureUnit_;
    bool readAllUnfinished_ = false;          // a read all started and none ended whole since, nor a load
    // What a data file holds besides the records, as the running read all found it, and
    // whether the state was unfinished already then.
    struct ReadAllBaseline {
        DaxHelper::SetupImage Holding{};
        std::array<uint8_t, dax_namespace::kInputImageSize> Input{};
        bool Identified = false;
        int32_t Model = -1;
        std::array<uint8_t, 4> Version{};
        friend bool operator==(const ReadAllBaseline&, const ReadAllBaseline&) = default;
    };
    ReadAllBaseline TakeReadAllBaseline();
    ReadAllBaseline readAllBaseline_;
    bool unfinishedBeforeReadAll_ = false;
    uint16_t cycleCounter_ = 0;               // IR 30474 as last shown
    bool cycleCounterShown_ = false;          // false until the diagnostics were first shown
    struct InstrumentClock {
        bool Following = false;                      // the pickers follow the instrument's clock
        QDateTime Read;                              // the instrument's time when last read or written
        std::chrono::steady_clock::time_point ReadAt; // when that was, on clock_
        QDateTime Shown;                             // what the pickers were last set to
    } instrumentClock_;
    QTimer* clockTimer_ = nullptr;            // moves the pickers on while their page is shown
    // Per read id of the current-value pages (0, 2 and 4): whether the settings their layout
    // follows are in the setup image (a read of the page with its settings, read all, a data
    // file), as the instrument on the line holds them since the channel was last opened.
    std::array<bool, 5> layoutSettingsRead_{};

    QTreeWidget* SelectTree = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* Panel = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget* noPage_ = nullptr;               // shown while a node without a page is chosen
    std::map<int32_t, QWidget*> pages_;       // page id -> page, of the pages built so far
    QHash<QString, QPointer<QWidget>> controls_; // object name -> nearest widget, of the pages built
    std::optional<std::pair<uint8_t, uint8_t>> unitCaptions_; // energy and pressure units last read
    int archiveTabIndex_ = 0;                 // the sub-tab every archive page shows
};
