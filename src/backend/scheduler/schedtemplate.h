#pragma once
// The attribute template "SchedTemplate.txt": every attribute name the
// playout system ever sent, so new events carry the full attribute set of the
// installed playout version; the event editor may save its settings into it.

#include <QString>
#include <QStringList>

class TSchedEvent;
class TSchedEvents;

// Attributes whose values belong to one event only; the template keeps their names.
bool IsVolatileAttr(const QString &Name);
// Attributes the playout system fills itself (the Id, the next and last run):
// what a client sends for them is not what it lists.
bool IsPeerComputedAttr(const QString &Name);
QString TemplateEscape(const QString &S);
QString TemplateUnescape(const QString &S);
QString SchedTemplateFile();
void TemplateLoad(QStringList &Names, QStringList &Values);
void SchedLearnTemplate(const TSchedEvents *Events);
bool EventFromTemplate(TSchedEvent *Ev);
void SetDefaultEventAttrs(TSchedEvent *Ev);
bool SchedSaveTemplate(const TSchedEvent *Ev);
