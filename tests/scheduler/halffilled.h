/*
 * Puts the editor's child widgets, looked up by object name, into one chosen incomplete or invalid
 * state, and gives each state a readable label. A missing widget does not stop the remaining
 * steps, it only turns the result false.
 */
#pragma once
// A field of the real event editor filled so that OK's checks refuse it,
// set through its controls: an end's copy must still hold the form as it
// stands.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

enum THalfFilled { hfNone, hfHourless, hfDayless, hfWeekless, hfBadExpiryTime, hfNumberTooLarge };

inline const char *HalfFilledName(THalfFilled Kind) {
    // Indexed by the enum's value without a range check, so both must keep the same order:
    // hfDayless is 2 and gives "weekdays without a day".
    static const char *const names[] = {"nothing half filled", "grid without an hour", "weekdays without a day",
                                        "weeks without a week", "an expiry action with a bad time", "a number too large"};
    return names[Kind];
}

// True when every control it needs was there.
inline bool HalfFill(QWidget *Ed, THalfFilled Kind) {
    bool found = true;
    // Clicks instead of calling setChecked, which would not emit clicked(); a button already in
    // the wanted state is left alone, since a click would toggle a checkbox away from it.
    auto check = [&](const QString &Name, bool On) {
        auto *c = Ed->findChild<QAbstractButton *>(Name);
        found = found && c;
        if (c && c->isChecked() != On)
            c->click();
    };
    auto text = [&](const QString &Name, const QString &Text) {
        auto *e = Ed->findChild<QLineEdit *>(Name);
        found = found && e;
        if (e)
            e->setText(Text);
    };
    switch (Kind) {
    case hfNone:
        break;
    case hfHourless:
        check(QStringLiteral("RbGrid"), true);
        for (int h = 0; h < 24; ++h)
            check(QStringLiteral("ChkHour%1").arg(h), false);
        break;
    case hfDayless:
        check(QStringLiteral("ChkUseDays"), true);
        for (int k = 0; k < 7; ++k)
            check(QStringLiteral("ChkDay%1").arg(k), false);
        break;
    case hfWeekless:
        check(QStringLiteral("ChkUseWeeks"), true);
        for (int i = 0; i < 5; ++i)
            check(QStringLiteral("ChkWeek%1").arg(i), false);
        break;
    case hfBadExpiryTime:
        // Neither helper handles a combo box, so its absence is recorded by hand.
        if (auto *exp = Ed->findChild<QComboBox *>(QStringLiteral("CbExpire")))
            exp->setCurrentIndex(1);
        else
            found = false;
        text(QStringLiteral("EdExpTime"), QStringLiteral("7:3"));
        break;
    case hfNumberTooLarge:
        check(QStringLiteral("ChkRepeat"), true);
        // Eleven digits, beyond the 2147483647 a 32-bit int can hold.
        text(QStringLiteral("EdRepeatPer"), QStringLiteral("99999999999"));
        break;
    }
    return found;
}
