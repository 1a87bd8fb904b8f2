#pragma once
// What the program's dialogs borrow from the main window: its image list,
// the button and key helpers of its layout and its breadcrumb hover. The
// main window registers them at start; without that, plain fallbacks apply.

#include <QIcon>
#include <QString>
#include <functional>

class QPushButton;
class QWidget;

struct TDialogLook {
    std::function<QIcon(int Index)> Icon;
    std::function<void(QPushButton *Button, int MinWidth, int MaxWidth)> FitButton;
    // Sets Key to the null character to reject it (integer fields).
    std::function<void(QChar &Key, const QString &Text)> IntKeyFilter;
    std::function<void(QWidget *Label)> CrumbEnter, CrumbLeave;
};

void SetDialogLook(const TDialogLook &Look);
const TDialogLook &DialogLook();

// The registered helpers, or their fallbacks.
QIcon LookIcon(int Index);
void LookFitButton(QPushButton *Button, int MinWidth, int MaxWidth);
void LookIntKeyFilter(QChar &Key, const QString &Text);
