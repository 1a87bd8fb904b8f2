#pragma once
// The scheduler week view: when the events start during one calendar week,
// as one list or as seven day columns that scroll together, with the
// conflict marks and every row spoken. It only reads. The instance is the
// one the "Intern" flag named when the view opened.

#include "scheduler/schedcontext.h"
#include "scheduler/schedweekstate.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTreeWidgetItem;
class TSchedListView;

class TSchedWeekForm : public QDialog {
    Q_OBJECT
public:
    TSchedWeekForm(const TSchedContext &Ctx, bool Local, QWidget *Owner = nullptr);
    // Writes [Init] "SchedWeekView" and "SchedWeekColors".
    ~TSchedWeekForm() override;

    void LoadWeek();
    TSchedWeekState &State() { return FState; }
    bool Calendar() const { return FCalendar; }
    TSchedListView *ListAll() const { return FListAll; }
    TSchedListView *DayList(int Day) const { return FDayList.at(size_t(Day)); }
    QLabel *DayHead(int Day) const { return FDayHead.at(size_t(Day)); }
    QLabel *RangeLabel() const { return FLblRange; }
    QScrollBar *ScrollBar() const { return FScroll; }
    QPushButton *Button(const char *Name) const;
    QCheckBox *ChkColors() const { return FChkColors; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    QPushButton *MakeButton(const char *Name, const QString &Cap, const QString &Hnt, int Left);
    // The lists after a listing started or was answered.
    void Sync();
    void FillWeekView();
    void ClearViews();
    void ApplyViewMode();
    void FocusCurrentView();
    void ViewClick();
    void ColorsClick();
    void Step(int Days);
    void SpeakRow(TSchedListView *List, bool Append = false);
    void EnterList(TSchedListView *List);
    void FitListAll();
    void SyncScrollBar();
    void ScrollDaysTo(int TopRow);
    void SyncFromDayList(TSchedListView *List);
    void DayListResized(TSchedListView *List);
    void Wheel(int Delta);
    QTreeWidgetItem *RowItem(int K, const QStringList &Texts) const;

    TSchedContext FCtx;
    TSchedWeekState FState;
    bool FCalendar = false;
    bool FScrolling = false;
    bool FInResize = false;
    bool FFilling = false;
    bool FJustOpened = true;
    QWidget *FTop = nullptr;
    QPushButton *FBtnPrev = nullptr, *FBtnToday = nullptr, *FBtnNext = nullptr, *FBtnView = nullptr,
                *FBtnClose = nullptr;
    QCheckBox *FChkColors = nullptr;
    QLabel *FLblRange = nullptr;
    TSchedListView *FListAll = nullptr;
    QWidget *FGrid = nullptr;
    QScrollBar *FScroll = nullptr;
    std::array<TSchedListView *, 7> FDayList{};
    std::array<QLabel *, 7> FDayHead{};
};

// The view for one use (through the dialog service as "SchedWeek").
void ShowSchedWeek(const TSchedContext &Ctx, bool Local);
