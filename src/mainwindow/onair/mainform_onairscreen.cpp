// The on-air screen's opener: the main window lends it its header and list.
#include "mainwindow/shell/mainform.h"

#include "core/settings/standortini.h"
#include "mainwindow/shell/mainstate.h"
#include "onairscreen.h"
#include "widgets/panel.h"
#include "widgets/trackbar.h"

#include <QTreeWidget>

namespace {
// Reads the main window's controls as they are when the screen asks.
class TMainOnAirHost : public IOnAirScreenHost {
public:
    // A QPointer turns null by itself when the window is destroyed, so the host, which lives until
    // the program ends, never holds a dangling form.
    QPointer<TMainForm> Form;

    TOnAirView OnAirView() const override {
        TOnAirView v;
        TMainForm *f = Form.data();
        if (!f)
            return v;
        if (f->LblTopPrev)
            v.Prev = f->LblTopPrev->text().trimmed();
        if (f->LblTopCurr) {
            v.Curr = f->LblTopCurr->text().trimmed();
            v.CurrColor = f->LblTopCurr->palette().color(QPalette::Window);
        }
        if (f->LblTopNext)
            v.Next = f->LblTopNext->text().trimmed();
        if (f->PnlTopCurDur)
            v.Remain = f->PnlTopCurDur->text().trimmed();
        if (f->TrackProg) {
            v.ProgMax = f->TrackProg->maximum();
            v.ProgPos = f->TrackProg->value();
            v.SelStart = f->TrackProg->SelStart();
            v.SelEnd = f->TrackProg->SelEnd();
            v.ShowSel = f->TrackProg->ShowSelRange();
        }
        // With no playing row there is nothing to come after it, so Then stays empty. Otherwise
        // only the rows up to eight past OnAirPos are copied: at position 3 in a list of 100, that
        // is rows 0 to 10, eleven captions.
        if (f->OnAirList && OnAirPos > 0) {
            QStringList captions;
            const int n = f->OnAirList->topLevelItemCount();
            for (int i = 0; i < n && i < OnAirPos + 8; ++i)
                captions << f->OnAirList->topLevelItem(i)->text(0);
            v.Then = OnAirThenTitles(captions, OnAirPos);
        }
        return v;
    }
    QString OnAirMonitor() const override {
        return (Form && Form->IniDatei) ? ReadOnAirMonitor(*Form->IniDatei) : QString();
    }
};

TMainOnAirHost &Host() {
    static TMainOnAirHost h;
    return h;
}
} // namespace

// The host is pointed at this window before the key is handled, because the callee reads the
// controls through it.
bool TMainForm::OnAirScreenShortCut(int Key, bool AltDown, bool CtrlDown) {
    Host().Form = this;
    return OnAirShortCut(Key, AltDown, CtrlDown, &Host());
}

// The leading :: selects the free function; without it the method would call itself without end.
void TMainForm::CloseOnAirScreen() { ::CloseOnAirScreen(); }
