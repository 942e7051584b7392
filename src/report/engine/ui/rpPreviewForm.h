#pragma once

// The preview window: a tool bar over the preview control and a status bar with the page
// counter, the progress message and the object hint.

#include "rpPreview.h"

#include "report/model/rpFontResolver.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;

class TrpPreviewForm : public QMainWindow, public ITrpPreviewWindow, public ITrpFontWarningView {
public:
    explicit TrpPreviewForm(TrpReport* report = nullptr);
    ~TrpPreviewForm() override;

    // ITrpPreviewWindow
    TrpCustomPreview* Preview() override { return preview_; }
    void Initialize(bool maximized) override;
    void ShowModal() override;
    void ShowModeless(bool mdiChild) override;
    void Close() override;
    void SetStatusText(const QString& text, bool isHint) override { SetMessageText(text, isHint); }

    TrpPreview* PreviewControl() const { return preview_; }
    TrpReport* Report() const { return preview_->Report(); }
    bool FreeOnClose = false;
    void Init();
    void SetMessageText(const QString& value, bool isHint);
    void SwitchToFullScreen();
    bool FullScreen() const { return fullScreen_; }
    // The button (tool-bar action) of a component name ("PrintB", "Sep1", ...).
    QAction* Button(const QString& name) const;
    QMenu* RightMenu() const { return rightMenu_; }
    void UpdateButtons();
    // Shows the font files passed over in the status line while no run shows its progress there.
    void ShowFontWarnings() override;
    // Reads the zoom box as the user typed it (Enter) or chose an item.
    void ZoomCBClick();
    void ShowZoom();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* AddButton(const char* name, int image, const char16_t* caption, const char16_t* hint,
                       std::function<void()> onClick);
    QAction* AddSeparator(const char* name);
    void PageChanged(int pageNo);
    // The window's size that shows the first page's whole width at the preview's zoom.
    QSize PreferredSize() const;
    // The place and size kept from the last preview, or PreferredSize within the screen.
    void PlaceWindow();
    void ExportWith(TrpCustomExportFilter* filter);
    // The status line's message while no run goes on: why the pages are cut short, else the
    // font files passed over.
    void ShowIdleMessage();

    TrpPreview* preview_ = nullptr;
    QToolBar* toolBar_;
    QMenu* exportPopup_;
    QMenu* rightMenu_;
    QMenu* hiddenMenu_;
    QAction* collapseMI_;
    QAction* expandMI_;
    QAction* n1_;
    TrpComboBox* zoomCB_;
    QLineEdit* pageE_;
    QLabel* panels_[3] = {};
    std::map<QString, QAction*> buttons_;
    std::vector<QAction*> mirrored_;
    QPointer<TrpCustomExportFilter> pdfExport_;
    bool fullScreen_ = false;
    Qt::WindowStates oldState_;
    bool closedOnce_ = false;
    // What reading a prepared report file sets on the report (dot-matrix flag, outline pane,
    // name), as the report had it when the window was set up: the report gets it back when
    // the window closes, so that a file viewed here does not name or shape the report's next
    // preview.
    struct ReportOwnSettings {
        bool DotMatrix = false;
        bool OutlineVisible = false;
        int32_t OutlineWidth = 0;
        QString Name;
    };
    std::optional<ReportOwnSettings> reportOwn_;
    bool fileOpened_ = false;
};

// The icons of the preview's buttons by image index (0 to 24).
QIcon PreviewButtonIcon(int index);
