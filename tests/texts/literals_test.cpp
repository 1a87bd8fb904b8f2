// Every text the presenter sees or hears comes from the language files: a
// string literal with words in it, handed straight to a box, a title, a
// caption, a hint, the status line or the voice, is a text that stays in one
// language whatever the station chose. The calls found are compared with the
// few literals that are known not to be such a text.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The calls whose arguments the presenter sees or hears.
const char *const Sinks =
    "\\b(MessageDlg|BuildWindowTitle|setWindowTitle|setText|setToolTip|setPlaceholderText|setStatusTip|"
    "setWhatsThis|setAccessibleName|setAccessibleDescription|setTabText|setTabToolTip|setTitle|setItemText|"
    "addTab|insertTab|setLabelText|StatusAdd|StatusNew|StatusMsg|SpeakNow|Speak|Say|Announce|AnnounceText|"
    "RaiseAnnounce|showMessage)\\s*\\(";
// The text functions: their literals are keys, and the built-in fallbacks of
// a key that a language file may lack.
const char *const TextCalls = "\\b(tr|Tr|TransLang|TrCount|TrBool|TextOr|TrOrDefault|T|LpText|OALKey)\\s*\\(";

// Literals allowed in such calls, and why.
struct TAllowed {
    const char *File; // below src/
    const char *Literal;
    const char *Why;
};
const TAllowed Allowed[] = {
    {"mainwindow/shell/application.cpp", "Kalvora",
     "the program's name over the box of an unexpected failure, which may come before the language is read"},
    {"updater/updaterform.cpp", "Softwareupdate", "the updater runs on its own, without the language files"},
    {"mainwindow/shell/mainform_layout.cpp", "Playlist", "a page's name until the language's caption replaces it"},
    {"mainwindow/shell/mainform_layout.cpp", "FTP", "a page's name until the language's caption replaces it"},
    {"mainwindow/shell/mainform_layout.cpp", "Preset", "a page's name until the language's caption replaces it"},
    {"mainwindow/shell/mainform_layout.cpp", "OnAir", "a page's name until the language's caption replaces it"},
    {"mainwindow/shell/mainform_layout.cpp", "RadioBoss", "a page's name until the language's caption replaces it"},
};

// The end of the call whose arguments start at From (just after its "("):
// the index of its ")" (strings and characters skipped), or Text's size.
qsizetype CallEnd(const QString &Text, qsizetype From) {
    int depth = 1;
    for (qsizetype i = From; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < Text.size() && Text.at(i) != c; ++i)
                if (Text.at(i) == QLatin1Char('\\'))
                    ++i;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i;
        }
    }
    return Text.size();
}

// The arguments without the calls of the text functions in them.
QString WithoutTextCalls(const QString &Args) {
    static const QRegularExpression call{QString::fromLatin1(TextCalls)};
    QString out;
    qsizetype at = 0;
    for (auto m = call.match(Args); m.hasMatch(); m = call.match(Args, at)) {
        out += Args.mid(at, m.capturedStart() - at);
        at = CallEnd(Args, m.capturedEnd()) + 1;
    }
    return out + Args.mid(at);
}

// The literals of Args that read as words to the presenter: a key
// ("Play-Btn-Msg", "gridhint.edit", "send") or a literal without two letters
// in a row (", ", "%1/%2") is none.
QStringList WordLiterals(const QString &Args) {
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression key(QStringLiteral("^([A-Za-z0-9]+([-.][A-Za-z0-9]+)+|[a-z]+)$"));
    static const QRegularExpression word(QStringLiteral("\\p{L}{2}"));
    QStringList out;
    for (auto it = literal.globalMatch(Args); it.hasNext();) {
        const QString text = it.next().captured(1);
        if (word.match(text).hasMatch() && !key.match(text).hasMatch())
            out << text;
    }
    return out;
}

// Every such literal in the sources: "file:line: call \"literal\"".
QStringList Found(const QString &Src, int *Files) {
    static const QRegularExpression sink{QString::fromLatin1(Sinks)};
    QStringList found;
    QDirIterator it(Src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(Src.size() + 1);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++*Files;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = sink.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch call = m.next();
            const qsizetype end = CallEnd(text, call.capturedEnd());
            for (const QString &lit : WordLiterals(WithoutTextCalls(text.mid(call.capturedEnd(), end - call.capturedEnd())))) {
                bool ok = false;
                for (const TAllowed &a : Allowed)
                    ok = ok || (rel == QLatin1String(a.File) && lit == QString::fromUtf8(a.Literal));
                if (!ok)
                    found << QStringLiteral("%1:%2: %3 \"%4\"")
                                 .arg(rel)
                                 .arg(text.left(call.capturedStart()).count(QLatin1Char('\n')) + 1)
                                 .arg(call.captured(1), lit);
            }
        }
    }
    return found;
}
} // namespace

// The scan itself finds what it is for (and lets keys and fallbacks pass).
TEST(UserTexts, TheScanFindsLiteralsInBoxesTitlesAndSpeech) {
    struct TCase {
        const char *Code;
        QStringList Expected;
    };
    const TCase Cases[] = {
        {"Dialogs().MessageDlg(QStringLiteral(\"Error\"), text, mtError, mbOK, mbOK);", {"Error"}},
        {"title->setText(QStringLiteral(\"not playing\"));", {"not playing"}},
        {"setWindowTitle(BuildWindowTitle(QStringLiteral(\"- On Air\")));", {"- On Air", "- On Air"}},
        {"StatusNew(QStringLiteral(\"The interface could not be started: \") + error);",
         {"The interface could not be started: "}},
        {"const QString t = QStringLiteral(\"Can't play\") + QStringLiteral(\"x\");\nbox.setText(t);", {}},
        {"StatusAdd(Tr(QStringLiteral(\"Play-Strm-End-Msg\")), true);", {}},
        {"Announce(TextOr(QStringLiteral(\"Lp-stoppads\"), QStringLiteral(\"Alle Pads gestoppt\")));", {}},
        {"RaiseAnnounce(CellText(R, C) + QStringLiteral(\", \") + T(\"send\"));", {}},
        {"l->setText(QStringLiteral(\"%1/%2\").arg(a).arg(b), QLatin1Char('\"'));", {}},
        {"b->setAccessibleName(QTabBar::tr(\"Scroll Left\"));", {}},
    };
    QTemporaryDir dir;
    for (const TCase &c : Cases) {
        QFile f(dir.filePath(QStringLiteral("case.cpp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Code);
        f.close();
        int files = 0;
        QStringList lits;
        for (const QString &line : Found(dir.path(), &files))
            lits << line.section(QLatin1Char('"'), 1).chopped(1);
        EXPECT_EQ(lits, c.Expected) << c.Code;
    }
}

TEST(UserTexts, NoWordsOutsideTheLanguageFilesReachThePresenter) {
    const QString src = QStringLiteral(KV_SOURCE_ROOT "/src");
    ASSERT_TRUE(QFile::exists(src)) << src.toStdString();
    int files = 0;
    const QStringList found = Found(src, &files);
    EXPECT_GT(files, 100);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}
