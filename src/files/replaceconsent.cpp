#include "replaceconsent.h"

#include "core/dialogs.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

bool TReplaceConsent::Covers(const QString &Path) const {
    // A folder named with its "/" is the same; the letter case is not (a
    // server on Windows would take another spelling for the same file, but
    // the yes was given to the name as it was shown).
    QString a = FPath, b = Path;
    while (a.size() > 1 && a.endsWith(QLatin1Char('/')))
        a.chop(1);
    while (b.size() > 1 && b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return !a.isEmpty() && a == b;
}

std::optional<TReplaceConsent> TReplaceConsent::Ask(const QString &Path, const QString &Question) {
    const QString q = Question.isEmpty()
                          ? TransLang(QStringLiteral("FS-Replace-Qry"), {Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1)})
                          : Question;
    StatusAdd(q, true);
    if (Dialogs().MessageDlg(QString(), q, mtWarning, mbYes | mbNo, mbNo) != mrYes)
        return std::nullopt;
    return TReplaceConsent(Path);
}
