/*
 * Holds one program-wide set of look callbacks; the helpers call the registered one or, where it
 * is empty, a plain substitute. SetDialogLook replaces the whole set, so callbacks left empty in
 * the new one are gone.
 */
#include "dialoglook.h"

#include <QFontMetrics>
#include <QPushButton>

namespace {
TDialogLook &Look() {
    static TDialogLook l;
    return l;
}
} // namespace

void SetDialogLook(const TDialogLook &L) { Look() = L; }
const TDialogLook &DialogLook() { return Look(); }

QIcon LookIcon(int Index) { return Look().Icon ? Look().Icon(Index) : QIcon(); }

void LookFitButton(QPushButton *Button, int MinWidth, int MaxWidth) {
    if (!Button)
        return;
    if (Look().FitButton) {
        Look().FitButton(Button, MinWidth, MaxWidth);
        return;
    }
    const int w = QFontMetrics(Button->font()).horizontalAdvance(QString(Button->text()).remove(QLatin1Char('&'))) + 14;
    Button->resize(qBound(MinWidth, w, MaxWidth), Button->height());
}

void LookIntKeyFilter(QChar &Key, const QString &Text) {
    if (Look().IntKeyFilter) {
        Look().IntKeyFilter(Key, Text);
        return;
    }
    // Control characters such as Backspace (8) pass; a minus passes only while the text is empty.
    if (Key.unicode() >= 32 && !Key.isDigit() && !(Key == QLatin1Char('-') && Text.isEmpty()))
        Key = QChar(0);
}
