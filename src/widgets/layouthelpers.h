#pragma once
// Sizing of buttons, check buttons, label columns and list columns from the
// real widths of their (translated) texts, and two small input helpers.

#include <QChar>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>

class QAbstractButton;
class QPushButton;
class QTreeWidget;
class QWidget;

// Caption without its accelerator ampersand ("&&" stays one "&").
QString PlainCaption(const QString &Caption);
// Pixel width of the caption in that font, without the ampersand.
int TextWidthOf(const QFont &Font, const QString &Caption);
// Room to the parent's right edge (client width - left - 4); INT_MAX without one.
int AvailableWidth(const QWidget *Control);
void FitButtonWidth(QPushButton *Button, int MinWidth, int MaxWidth);
void FitCheckWidth(QAbstractButton *Button, int MinWidth, int MaxWidth);
void AutoSizeColumns(QTreeWidget *List, const QList<int> &MinWidths, int StretchCol);
// The widest of Count texts as drawn in that font, each with its own extra
// pixels (Text(i) + Extra(i)); 0 without texts. Only the texts that could be
// the widest are shaped, so a long list costs little more than reading it.
int WidestText(const QFont &Font, int Count, const std::function<QString(int)> &Text,
               const std::function<int(int)> &Extra);
void AlignLabelColumn(QWidget *Sheet, int LabelLeft, int ControlLeft, int Gap, int RightMargin, int MinWidth);
// Rows without a first ".." row.
int ItemCountNoUp(const QTreeWidget *List);
// Key filter of integer fields: sets Key to the null character to reject it.
void NumericKeyFilter(QChar &Key, const QString &Text);
