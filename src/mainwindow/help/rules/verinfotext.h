#pragma once
// Reading the version history aloud paragraph by paragraph: paragraphs are
// separated by blank lines, a "-" or bullet line starts a paragraph of its
// own, heading underlines ("===") are not read, a word split at a hyphen
// across lines is joined.

#include <QString>
#include <QStringList>

namespace VerInfoText {
bool IsBlank(const QStringList &Lines, int Index);
// The line exists and starts (after blanks) with "-" or U+2022.
bool IsBulletLine(const QStringList &Lines, int Index);
// The paragraph that holds Line as one line for speech, and its first line.
QString ParagraphAt(const QStringList &Lines, int Line, int &First);
// The version history file for the language, else "de" (empty when neither exists).
QString VersionInfoFile(const QString &ProgramDir, const QString &LangId);
} // namespace VerInfoText
