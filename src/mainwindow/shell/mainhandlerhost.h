#pragma once
// The window's side of IHandlerHost, under every concern's host adapter:
// handlers go into the window's own table and bindings.

#include "mainform.h"
#include "rules/handlerhost.h"

template <class THost>
class TMainHandlerHost : public THost {
public:
    explicit TMainHandlerHost(TMainForm &F) : Form(F) {}
    using IHandlerHost::SetHandler;
    void SetHandler(const QString &Name, THandlerTable::THandler Fn) override { Form.SetHandler(Name, std::move(Fn)); }
    void BindHandler(QObject *Control, const QString &Event, const QString &Name) override {
        Form.BindHandler(Control, Event, Name);
    }

protected:
    TMainForm &Form;
};
