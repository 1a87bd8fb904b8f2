// The scheduler dialogs as widgets, offscreen, on a context of their own:
// the event editor's OK.

#include "backend/scheduler/schedevent.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "scheduler/ui/schededitform.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class SchedForms : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        Ctx.Voice = &Voice;
        Ctx.Dialogs = &Dialogs;
    }
    void TearDown() override { ResetTextsForTests(); }
    template <class T> static T *Child(QWidget *W, const char *Name) {
        T *c = W->findChild<T *>(QLatin1String(Name));
        EXPECT_TRUE(c) << Name;
        return c;
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TRecVoice Voice;
    TSchedContext Ctx;
};
} // namespace

TEST_F(SchedForms, RefusedOkLeavesTheCallersEventAsItWas) {
    TSchedEvent ev;
    for (const auto &[n, v] : QList<QPair<QString, QString>>{{QStringLiteral("Id"), QStringLiteral("7")},
                                                             {QStringLiteral("TaskName"), QStringLiteral("News")},
                                                             {QStringLiteral("TimeType"), QStringLiteral("0")},
                                                             {QStringLiteral("Time"), QStringLiteral("2025-01-01 10:00:00")},
                                                             {QStringLiteral("FileName"), QStringLiteral("D:\\News.mp3")},
                                                             {QStringLiteral("DelTaskAction"), QStringLiteral("0")}})
        ev.Put(n, v);
    const QString before = ev.ToXML();
    TSchedEditForm form(Ctx, &ev, {}, false);
    form.show();
    // An hourly grid and an expiry action whose time is no time: refused
    // after the grid's values and before the expiry's.
    Child<QRadioButton>(&form, "RbGrid")->click();
    Child<QCheckBox>(&form, "ChkHour6")->setChecked(true);
    Child<QLineEdit>(&form, "EdMinutes")->setText(QStringLiteral("15"));
    Child<QComboBox>(&form, "CbExpire")->setCurrentIndex(1);
    Child<QLineEdit>(&form, "EdExpTime")->setText(QStringLiteral("99:99"));
    form.OkClick();
    EXPECT_NE(form.result(), int(QDialog::Accepted));
    EXPECT_TRUE(Voice.Has(QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Ed-BadExpTime-Spk")))) << S(Voice.Said.join(" / "));
    EXPECT_EQ(S(ev.ToXML()), S(before));

    // The presenter goes back to the fixed time without an expiry: OK hands
    // over only what is on the screen now.
    Child<QRadioButton>(&form, "RbFixed")->click();
    Child<QComboBox>(&form, "CbExpire")->setCurrentIndex(0);
    form.OkClick();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(ev.Get(QStringLiteral("TimeType")), QStringLiteral("0"));
    EXPECT_FALSE(ev.Has(QStringLiteral("Hours"))) << S(ev.ToXML());
    EXPECT_FALSE(ev.Has(QStringLiteral("Minutes"))) << S(ev.ToXML());
    EXPECT_FALSE(ev.Has(QStringLiteral("DelTaskTime"))) << S(ev.ToXML());
    EXPECT_EQ(ev.Id(), QStringLiteral("7"));
}
