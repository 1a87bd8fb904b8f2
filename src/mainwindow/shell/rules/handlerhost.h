#pragma once
// What every concern's host gives it of the window's handler table: the
// concern registers its handlers by name and binds controls' events to
// them; the window runs them by name.

#include "handlertable.h"

#include <QString>
#include <functional>

class QObject;

class IHandlerHost {
public:
    virtual ~IHandlerHost() = default;
    virtual void SetHandler(const QString &Name, THandlerTable::THandler Fn) = 0;
    virtual void BindHandler(QObject *Control, const QString &Event, const QString &Name) = 0;

    // A handler that needs nothing of its call.
    void SetHandler(const QString &Name, std::function<void()> Fn) {
        SetHandler(Name, THandlerTable::THandler([Fn = std::move(Fn)](const THandlerCall &) { Fn(); }));
    }
};
