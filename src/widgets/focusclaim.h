#pragma once
// Where the presenter stood when a request went off. Its answer may move the
// focus (to the results, to a field) only while the focus is still there:
// a result that arrives after the presenter moved on never takes the
// keyboard out of the control they work in; it is only said.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

class TFocusClaim {
public:
    // The control that has the focus now.
    TFocusClaim();
    // Any of these: the request's own controls (the field, its button, the list).
    TFocusClaim(std::initializer_list<QWidget *> Own);
    // The focus is still where the claim was made (also when no control had it).
    bool Held() const;
    // Moves the focus to To when Held; true when it did.
    bool MoveTo(QWidget *To) const;

private:
    QList<QPointer<QWidget>> FOwn;
    bool FNone = false;
};
