// The location device chooser: lines, pre-ticks, the empty-choice warning and
// the order of the result.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "settings/ui/leadform.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QStringList kDevices = {QStringLiteral("Monitor:DEL4071-1234"), QStringLiteral("Monitor:BNQ7F-9"),
                              QStringLiteral("Audio:USB Headset")};
// Parallel to kDevices: a caption belongs to the device at the same index.
const QStringList kCaptions = {QStringLiteral("Dell links"), QStringLiteral("Beamer"), QStringLiteral("Headset")};

TEST(LeadForm, IndexOfTextIgnoresAsciiCaseOnly) {
    const QStringList l = {QStringLiteral("Audio:Äpfel"), QStringLiteral("audio:x")};
    // The prefix differs in ASCII case and still matches, but Ä and ä stay different, and "audio"
    // alone does not match because the whole entry is compared.
    EXPECT_EQ(IndexOfText(l, QStringLiteral("AUDIO:X")), 1);
    EXPECT_EQ(IndexOfText(l, QStringLiteral("audio:Äpfel")), 0);
    EXPECT_EQ(IndexOfText(l, QStringLiteral("audio:äpfel")), -1);
    EXPECT_EQ(IndexOfText(l, QStringLiteral("audio")), -1);
}

TEST(LeadForm, LinesAndPreTicks) {
    // An empty fingerprint, as for a location not learned yet, ticks every device.
    TLeadLines l = TLeadLines::Build(kDevices, kCaptions, {});
    EXPECT_EQ(l.Texts, kCaptions);
    EXPECT_EQ(l.Ticked, (QList<bool>{true, true, true}));
    // A location's fingerprint: only its devices; an absent one does not appear.
    l = TLeadLines::Build(kDevices, kCaptions.mid(0, 2),
                          {QStringLiteral("monitor:del4071-1234"), QStringLiteral("Monitor:GONE-1")});
    EXPECT_EQ(l.Texts, kDevices); // captions short: raw entries
    // Two captions for three devices switch all lines to the raw entries, since a partial list
    // could label the wrong device. GONE-1 is in the fingerprint but not present, so it adds no
    // line.
    EXPECT_EQ(l.Ticked, (QList<bool>{true, false, false}));
}

TEST(LeadForm, NothingTickedKeepsItOpenAndChosenIsInListOrder) {
    // Collects the messages in Questions, so the warning can be checked without anyone answering
    // it.
    TScriptedDialogs dlg;
    TLeadForm f(QStringLiteral("Ort"), QStringLiteral("Welche Geräte?"), QStringLiteral("Bitte eins wählen"),
                kDevices, kCaptions, {});
    f.show();
    // A line is current from the start, so the keyboard works at once.
    EXPECT_EQ(f.List()->currentRow(), 0);
    for (int i = 0; i < 3; ++i)
        f.List()->item(i)->setCheckState(Qt::Unchecked);
    f.accept();
    EXPECT_TRUE(f.isVisible());
    // Stops the test if the count is wrong, as the next lines index the first question.
    ASSERT_EQ(dlg.Questions.size(), 1);
    EXPECT_EQ(dlg.Questions[0].Text, QStringLiteral("Bitte eins wählen"));
    EXPECT_EQ(dlg.Questions[0].Type, mtWarning);
    // Tick the last, then the first by keys: the result keeps the list order.
    f.List()->setCurrentRow(2);
    QTest::keyClick(f.List(), Qt::Key_Space);
    f.List()->setCurrentRow(0);
    QTest::keyClick(f.List(), Qt::Key_Space);
    EXPECT_EQ(f.Chosen(), (QStringList{kDevices[0], kDevices[2]}));
    f.accept();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    // Cancel always closes.
    TLeadForm g(QStringLiteral("Ort"), QString(), QString(), kDevices, {}, {});
    g.show();
    for (int i = 0; i < 3; ++i)
        g.List()->item(i)->setCheckState(Qt::Unchecked);
    // Cancelling skips the check for ticks, so a form with nothing ticked can still be left.
    g.reject();
    EXPECT_FALSE(g.isVisible());
}

TEST(LeadForm, ChooseDevicesModal) {
    TScriptedDialogs dlg;
    QStringList chosen{QStringLiteral("stale")};
    // ChooseDevices blocks until its dialog closes, so the key press is queued beforehand and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        if (auto *f = dynamic_cast<TLeadForm *>(QApplication::activeModalWidget()))
            QTest::keyClick(f->List(), Qt::Key_Escape);
    });
    EXPECT_FALSE(ChooseDevices(QStringLiteral("Ort"), QString(), QString(), kDevices, kCaptions, {}, chosen));
    // Cancelling clears the list, so the caller does not go on with the old "stale" entry.
    EXPECT_TRUE(chosen.isEmpty());
    QTimer::singleShot(0, [] {
        if (auto *f = dynamic_cast<TLeadForm *>(QApplication::activeModalWidget()))
            QTest::keyClick(f->List(), Qt::Key_Return);
    });
    EXPECT_TRUE(ChooseDevices(QStringLiteral("Ort"), QString(), QString(), kDevices, kCaptions,
                              {QStringLiteral("Audio:usb headset")}, chosen));
    // Return accepts the pre-ticked line, and the result has the spelling of the device list, not
    // that of the fingerprint.
    EXPECT_EQ(chosen, QStringList{kDevices[2]});
}

// Moving through the lines and ticking them is spoken, so the chooser can
// be used without seeing it.
TEST(LeadForm, LinesAreSpokenWithTheirTick) {
    // Receives what the form speaks. It reports speech as present and switched on, and keeps the
    // texts in order.
    class TSpoken : public IStatusSink {
    public:
        QString PanelText() const override { return FText; }
        void SetPanelText(const QString &Text) override { FText = Text; }
        bool SpeechToggleOn() const override { return true; }
        bool SpeechExists() const override { return true; }
        void Speak(const QString &Text, bool) override { Said << Text; }
        bool OnAirLocal() const override { return false; }
        QStringList Said;

    private:
        QString FText;
    } sink;
    TProgramDir dir;
    dir.InstallLanguageFiles();
    // The expected words are German, so that table is needed. The check comes before the sink is
    // set, so a failure here leaves no pointer to the local sink behind.
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    SetStatusSink(&sink);
    {
        // The inner block destroys the form before the sink is removed.
        TLeadForm f(QStringLiteral("Ort"), QStringLiteral("Welche Geräte?"), QString(), kDevices, kCaptions,
                    {QStringLiteral("Audio:USB Headset")});
        f.show();
        // Drops whatever was spoken on showing, so only the three key presses count.
        sink.Said.clear();
        QTest::keyClick(f.List(), Qt::Key_Down);
        QTest::keyClick(f.List(), Qt::Key_Space);
        QTest::keyClick(f.List(), Qt::Key_Down);
        // Down reaches Beamer, which is not ticked; Space ticks it and speaks the new state; Down
        // reaches Headset, ticked through the fingerprint.
        EXPECT_EQ(sink.Said, (QStringList{QStringLiteral("Beamer, nicht angehakt"), QStringLiteral("Beamer, angehakt"),
                                          QStringLiteral("Headset, angehakt")}));
    }
    // The sink is a local object, so the global pointer must be cleared before it goes out of
    // scope; the loaded texts are reset for the tests that follow.
    SetStatusSink(nullptr);
    ResetTextsForTests();
}

} // namespace
