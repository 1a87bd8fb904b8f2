// The main window's controls.
#include "mainform.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Stacks PnlTop above a row with the left and right tab controls. Qt parents own all the widgets,
// so the member pointers must not be deleted separately.
void TMainForm::CreateControls() {
    // ApplyWindowPlace takes the window's current size as the default when [Start] holds no width
    // or height, so this size matters beyond the first layout.
    resize(1024, 720);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);

    PnlTop = new QWidget(central);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    PnlTop->setFixedHeight(55);
    auto *topLayout = new QHBoxLayout(PnlTop);
    PnlTopTitles = new QWidget(PnlTop);
    PnlTopTitles->setObjectName(QStringLiteral("PnlTopTitles"));
    topLayout->addWidget(PnlTopTitles);
    // Hidden explicitly, so showing the main window does not reveal it; this agrees with
    // FPnlTopVisible starting as false.
    PnlTop->setVisible(false);
    outer->addWidget(PnlTop);

    auto *mid = new QHBoxLayout();
    PageCtrlLeft = new QTabWidget(central);
    PageCtrlLeft->setObjectName(QStringLiteral("PageCtrlLeft"));
    TabPlay = new QWidget(PageCtrlLeft);
    TabPlay->setObjectName(QStringLiteral("TabPlay"));
    auto *playLayout = new QVBoxLayout(TabPlay);
    PnlPlay = new QLabel(TabPlay);
    PnlPlay->setObjectName(QStringLiteral("PnlPlay"));
    // Plain text keeps a title containing something like <b> from being rendered as markup.
    PnlPlay->setTextFormat(Qt::PlainText);
    playLayout->addWidget(PnlPlay);
    playLayout->addStretch();
    PageCtrlLeft->addTab(TabPlay, QStringLiteral("Playlist"));
    auto *tabPreset = new QWidget(PageCtrlLeft);
    tabPreset->setObjectName(QStringLiteral("TabPreset"));
    auto *presetLayout = new QVBoxLayout(tabPreset);
    PnlPreset = new QLabel(tabPreset);
    PnlPreset->setObjectName(QStringLiteral("PnlPreset"));
    PnlPreset->setTextFormat(Qt::PlainText);
    presetLayout->addWidget(PnlPreset);
    presetLayout->addStretch();
    PageCtrlLeft->addTab(tabPreset, QStringLiteral("Presets"));
    TabOnAirPL = new QWidget(PageCtrlLeft);
    TabOnAirPL->setObjectName(QStringLiteral("TabOnAirPL"));
    PageCtrlLeft->addTab(TabOnAirPL, QStringLiteral("On Air"));
    // The tab must be added before it is hidden, because indexOf gives -1 for an unknown page.
    // Hiding keeps its index, 2 here.
    PageCtrlLeft->setTabVisible(PageCtrlLeft->indexOf(TabOnAirPL), false);
    // Stretch 1 against 0 for PageCtrlSrc sends extra width to the left tabs, while the right side
    // keeps at least 454 pixels.
    mid->addWidget(PageCtrlLeft, 1);

    PageCtrlSrc = new QTabWidget(central);
    PageCtrlSrc->setObjectName(QStringLiteral("PageCtrlSrc"));
    PageCtrlSrc->setMinimumWidth(454);
    TabBoss = new QWidget(PageCtrlSrc);
    TabBoss->setObjectName(QStringLiteral("TabBoss"));
    PageCtrlSrc->addTab(TabBoss, QStringLiteral("RadioBoss"));
    mid->addWidget(PageCtrlSrc);
    // The row takes spare height, as PnlTop is fixed at 55.
    outer->addLayout(mid, 1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    // Only created here; no interval is set and it is not started.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
}
