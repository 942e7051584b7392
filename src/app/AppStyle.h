#pragma once

#include <QProxyStyle>

// The program's style: the style Qt chose for the desktop, with its name, palette and metrics,
// except that a standard icon asked without a style option (the extension arrows of the menu
// bar and tool bars, the dialogs' button pictures) reads the style's image files only when it
// is first drawn or measured. Reading one makes Qt try every image-format plugin to recognise
// the file, which the start-up need not pay for buttons it may never show.
class TDaxStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Takes the style over (it becomes this style's base).
    explicit TDaxStyle(QStyle* desktopStyle);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Puts TDaxStyle over the application's style, once (a later call leaves it as it is).
void InstallDaxStyle();
