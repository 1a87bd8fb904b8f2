// Pieces every dialog and list of the program shares: Enter on a focused
// button, the columns of a report list, the texts a screen reader reads and
// Qt's own button texts in the program's language.
#include "widgets/accessibletexts.h"
#include "widgets/columnfit.h"
#include "widgets/popupaccessible.h"
#include "widgets/qttexts.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
bool WaitFor(const std::function<bool()> &Done, int Ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > Ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// A dialog as the program builds them: its buttons are no default buttons;
// the window policy of the program (the tests' main installs it) gives the keys.
struct TKeyDialog {
    TKeyDialog() {
        auto *lay = new QVBoxLayout(&Dlg);
        Field = new QLineEdit(&Dlg);
        Check = new QCheckBox(QStringLiteral("Aktiv"), &Dlg);
        Save = new QPushButton(QStringLiteral("Speichern"), &Dlg);
        Cancel = new QPushButton(QStringLiteral("Abbrechen"), &Dlg);
        for (QPushButton *b : {Save, Cancel})
            b->setAutoDefault(false);
        for (QWidget *w : {static_cast<QWidget *>(Field), static_cast<QWidget *>(Check), static_cast<QWidget *>(Save),
                           static_cast<QWidget *>(Cancel)})
            lay->addWidget(w);
        QObject::connect(Save, &QPushButton::clicked, &Dlg, [this] { ++Saved; });
        QObject::connect(Cancel, &QPushButton::clicked, &Dlg, &QDialog::reject);
    }
    QDialog Dlg;
    QLineEdit *Field;
    QCheckBox *Check;
    QPushButton *Save, *Cancel;
    int Saved = 0;
};
} // namespace

TEST(DialogKeys, EnterPressesTheFocusedButtonAndNothingElse) {
    TKeyDialog d;
    d.Dlg.show();
    QApplication::setActiveWindow(&d.Dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.Dlg));

    // Enter in a field or on a check box saves nothing and leaves the box as it is.
    for (QWidget *w : {static_cast<QWidget *>(d.Field), static_cast<QWidget *>(d.Check)}) {
        w->setFocus();
        ASSERT_TRUE(WaitFor([&] { return w->hasFocus(); }));
        for (int key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(w, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    EXPECT_EQ(d.Saved, 0);
    EXPECT_FALSE(d.Check->isChecked());
    EXPECT_TRUE(d.Dlg.isVisible());

    // Return and the keypad's Enter on the focused button press it, as Space does.
    d.Save->setFocus();
    ASSERT_TRUE(WaitFor([&] { return d.Save->hasFocus(); }));
    QTest::keyClick(d.Save, Qt::Key_Return);
    QTest::keyClick(d.Save, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(d.Save, Qt::Key_Space);
    EXPECT_EQ(d.Saved, 3);
    // With a modifier the key is the dialog's, not the button's.
    QTest::keyClick(d.Save, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(d.Saved, 3);
    // A disabled button does nothing.
    d.Save->setEnabled(false);
    QTest::keyClick(d.Save, Qt::Key_Return);
    EXPECT_EQ(d.Saved, 3);

    // A button the dialog gets later is served as well.
    auto *later = new QPushButton(QStringLiteral("Später"), &d.Dlg);
    later->setAutoDefault(false);
    d.Dlg.layout()->addWidget(later);
    int pressed = 0;
    QObject::connect(later, &QPushButton::clicked, [&] { ++pressed; });
    later->setFocus();
    ASSERT_TRUE(WaitFor([&] { return later->hasFocus(); }));
    QTest::keyClick(later, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);

    d.Cancel->setFocus();
    ASSERT_TRUE(WaitFor([&] { return d.Cancel->hasFocus(); }));
    QTest::keyClick(d.Cancel, Qt::Key_Return);
    EXPECT_FALSE(d.Dlg.isVisible());
}

namespace {
struct TReportList {
    TReportList() {
        List.setColumnCount(4);
        List.setHeaderLabels({QStringLiteral("Titel"), QStringLiteral("Ordner"), QStringLiteral("Startzeit"),
                              QStringLiteral("#")});
        List.setRootIsDecorated(false);
        for (int i = 0; i < 60; ++i)
            new QTreeWidgetItem(&List, {QStringLiteral("Ein recht langer Titel %1").arg(i), QStringLiteral("/Music"),
                                        QStringLiteral("12:00:00"), QString::number(1000 + i)});
        List.resize(600, 300);
        FitColumnsToView(&List, {{60, 2}, {60, 1}, {20, 0}, {10, 0}});
        List.show();
    }
    int Sum() const {
        int s = 0;
        for (int c = 0; c < List.columnCount(); ++c)
            s += List.columnWidth(c);
        return s;
    }
    // The columns fill the viewport exactly once it has settled.
    bool Fits() const { return List.viewport()->width() > 0 && Sum() == List.viewport()->width(); }
    QTreeWidget List;
};
} // namespace

TEST(ColumnFit, ColumnsFillTheViewportAfterEveryResize) {
    TReportList l;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l.List));
    ASSERT_TRUE(WaitFor([&] { return l.Fits(); })) << l.Sum() << " / " << l.List.viewport()->width();
    // Fixed columns show their widest text (header or row).
    for (int c : {2, 3}) {
        EXPECT_GE(l.List.columnWidth(c), FittedColumnWidth(&l.List, c));
        EXPECT_GE(l.List.columnWidth(c), l.List.fontMetrics().horizontalAdvance(l.List.topLevelItem(59)->text(c)));
    }
    // The shared columns keep their weights (2:1, up to the rounding).
    EXPECT_NEAR(l.List.columnWidth(0), 2 * l.List.columnWidth(1), 2);

    for (const QSize size : {QSize(1100, 300), QSize(500, 300), QSize(700, 100), QSize(700, 900)}) {
        l.List.resize(size);
        ASSERT_TRUE(WaitFor([&] { return l.Fits(); }))
            << size.width() << "x" << size.height() << ": " << l.Sum() << " / " << l.List.viewport()->width();
        EXPECT_FALSE(l.List.horizontalScrollBar()->isVisible()) << size.width() << "x" << size.height();
        // The last column ends inside the viewport, never behind the scroll bar.
        const int last = l.List.columnCount() - 1;
        EXPECT_LE(l.List.header()->sectionViewportPosition(last) + l.List.columnWidth(last), l.List.viewport()->width());
    }

    // A wider number widens its column at once, and the rest make room.
    l.List.topLevelItem(0)->setText(3, QStringLiteral("1234567890"));
    ASSERT_TRUE(WaitFor([&] { return l.List.columnWidth(3) >= FittedColumnWidth(&l.List, 3) && l.Fits(); }));

    // Too narrow for every minimum: the shared columns keep theirs and the list scrolls.
    l.List.resize(150, 300);
    ASSERT_TRUE(WaitFor([&] { return l.List.columnWidth(0) == 60 && l.List.columnWidth(1) == 60; }));
}

TEST(AccessibleTexts, AListIsNamedAndDescribedAsItIsAnnounced) {
    QWidget page;
    QTreeWidget list(&page);
    QString caption = QStringLiteral("Musik");
    list.setToolTip(QStringLiteral("Songs: 3 Einträge"));
    MirrorAccessibleTexts(&list, [&] { return caption; });
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Musik"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Songs: 3 Einträge"));
    // The description follows every new hint; the name follows on request.
    list.setToolTip(QStringLiteral("Songs: 4 Einträge, 1 gewählt"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Songs: 4 Einträge, 1 gewählt"));
    caption = QStringLiteral("Music");
    UpdateAccessibleTexts(&list);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Music"));
    // Mirroring twice keeps one mirror with the new name.
    MirrorAccessibleTexts(&list, [] { return QStringLiteral("Songs"); });
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Songs"));
    EXPECT_EQ(list.findChildren<QObject *>(QStringLiteral("KvAccessibleTexts"), Qt::FindDirectChildrenOnly).size(), 1);
}

namespace {
QStringList ButtonTexts(QMessageBox::StandardButtons Buttons) {
    QMessageBox box;
    box.setStandardButtons(Buttons);
    QStringList out;
    for (QAbstractButton *b : box.buttons())
        out << b->text().remove(QLatin1Char('&'));
    out.sort();
    return out;
}
} // namespace

TEST(QtTexts, QuestionAndInputBoxButtonsSpeakTheProgramsLanguage) {
    const QMessageBox::StandardButtons all =
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll | QMessageBox::Ok;
    ASSERT_TRUE(LoadQtTexts(QStringLiteral("de"))) << "qtbase_de.qm is missing (package qt6-translations-l10n)";
    const QStringList de = ButtonTexts(all);
    for (const char *german : {"Ja", "Nein", "Abbrechen", "OK"})
        EXPECT_TRUE(de.contains(QLatin1String(german))) << de.join(QLatin1Char('|')).toStdString();
    for (const QString &t : de)
        EXPECT_FALSE(t == QStringLiteral("Yes") || t == QStringLiteral("No") || t == QStringLiteral("Cancel") ||
                     t.contains(QStringLiteral("to All")))
            << t.toStdString();

    // Qt's error texts stay English: they go to the log as well.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    QTcpServer second;
    EXPECT_FALSE(second.listen(QHostAddress::LocalHost, taken.serverPort()));
    EXPECT_EQ(second.errorString(), QStringLiteral("The bound address is already in use"));

    // Back to English, and a language Qt has no file for stays English.
    EXPECT_TRUE(LoadQtTexts(QStringLiteral("en")));
    QStringList en = {QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("OK"), QStringLiteral("Yes"),
                      QStringLiteral("Yes to All")};
    EXPECT_EQ(ButtonTexts(all), en);
    EXPECT_FALSE(LoadQtTexts(QStringLiteral("xx")));
    EXPECT_EQ(ButtonTexts(all), en);
    // Switching twice leaves one translation in place.
    EXPECT_TRUE(LoadQtTexts(QStringLiteral("de")));
    EXPECT_TRUE(LoadQtTexts(QStringLiteral("de")));
    EXPECT_TRUE(ButtonTexts(all).contains(QStringLiteral("Ja")));
    LoadQtTexts(QStringLiteral("en"));
}

// An open pop-up menu and its submenu are children of the window that opened
// them, with their items, while they are shown; a menu of another window is not.
TEST(PopupAccessible, AnOpenMenuIsAChildOfItsWindowWithItsItems) {
    QMainWindow window;
    window.setCentralWidget(new QLineEdit);
    window.show();
    ListPopupsAsChildren(&window);
    QAccessibleInterface *w = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(w, nullptr);
    const int own = w->childCount();
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Zeile löschen"));
    QMenu *sub = menu.addMenu(QStringLiteral("Einfügen"));
    sub->addAction(QStringLiteral("Befehl"));
    QWidget other;
    QMenu foreign(&other);
    foreign.addAction(QStringLiteral("Fremd"));
    foreign.popup(QPoint(300, 300));
    ASSERT_TRUE(WaitFor([&] { return foreign.isVisible(); }));
    EXPECT_EQ(w->childCount(), own);
    foreign.hide();
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    ASSERT_EQ(w->childCount(), own + 1);
    QAccessibleInterface *m = w->child(own);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->object(), &menu);
    EXPECT_EQ(m->role(), QAccessible::PopupMenu);
    EXPECT_EQ(w->indexOfChild(m), own);
    QStringList items;
    for (int i = 0; i < m->childCount(); ++i)
        items << m->child(i)->text(QAccessible::Name);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Zeile löschen"), QStringLiteral("Einfügen")}));
    // The submenu, once open, follows its menu.
    sub->popup(QPoint(150, 40));
    ASSERT_TRUE(WaitFor([&] { return sub->isVisible(); }));
    EXPECT_EQ(w->childCount(), own + 2);
    sub->hide();
    menu.hide();
    ASSERT_TRUE(WaitFor([&] { return !menu.isVisible(); }));
    EXPECT_EQ(w->childCount(), own);
}
