#pragma once
// The main window's image list "Bilder": row and action images by index.
// Rows of the list views keep their image index as data, so logic can read
// it back without comparing pictures.

#include <QIcon>

class QTreeWidgetItem;

constexpr int BilderCount = 121;
QIcon BilderIcon(int Index);
void SetRowImage(QTreeWidgetItem *Item, int Index);
int RowImage(const QTreeWidgetItem *Item); // -1 when none
