#pragma once
// The presenter's yes to replacing one file on the server, for one write.
// Only the question makes one, and only for the path it writes: a write asks
// for its own target (TServerWrite::AskReplace), the server picker for the
// name chosen to save under. The write routine honours it for that path
// alone. It moves into the write it was given for and is never copied: the
// write uses it up.

#include <QString>
#include <optional>

class TReplaceConsent {
public:
    TReplaceConsent(TReplaceConsent &&) = default;
    TReplaceConsent &operator=(TReplaceConsent &&) = default;
    TReplaceConsent(const TReplaceConsent &) = delete;
    TReplaceConsent &operator=(const TReplaceConsent &) = delete;

    const QString &Path() const { return FPath; }
    // Whether the yes was given for a write to Path.
    bool Covers(const QString &Path) const;

private:
    explicit TReplaceConsent(QString Path) : FPath(std::move(Path)) {}
    // Says and asks whether the file Path may be replaced (No is the default;
    // Question: the words, else the common question naming the file); the
    // consent for Path on yes, nothing on no.
    static std::optional<TReplaceConsent> Ask(const QString &Path, const QString &Question = QString());
    QString FPath;
    friend struct TServerWrite;
    friend class TFTPPickForm;
};
