#pragma once
// The table of UI texts: the lines of a language file as name "=" value, in
// file order. Names compare without regard to case; when a name occurs twice,
// the first line counts. A line without "=" is kept but never found.

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class TTextTable {
public:
    struct Line {
        QString Name, Value;
        bool HasEq = true;
    };

    // The text returned for every missing key unless a file sets "0".
    static QString NotFoundText();

    // A table holding only "0" = NotFoundText().
    static TTextTable WithFallback();
    // Parses the main file's text: every line is taken unchanged.
    static TTextTable FromMainText(const QString &Text);

    int Count() const { return int(FLines.size()); }
    bool Contains(const QString &Name) const { return FIndex.contains(Name.toCaseFolded()); }
    // The value of the first line of Name; false when absent.
    bool Find(const QString &Name, QString &Value) const;
    // The first line of Name gets Value; a new name is appended; an empty
    // Value removes the first line of Name.
    void Set(const QString &Name, const QString &Value);
    // Applies a layer file's text: comments (";") and lines whose first "="
    // is missing or first are skipped; every other line is Set.
    void ApplyLayerText(const QString &Text);
    const QList<Line> &Lines() const { return FLines; }

private:
    void Reindex();
    QList<Line> FLines;
    QHash<QString, int> FIndex; // case-folded name -> first line
};

using TTextTablePtr = std::shared_ptr<const TTextTable>;

// Splits a file's text into lines (CR LF, LF or CR), dropping a byte-order mark.
QStringList SplitTextLines(QString Text);
