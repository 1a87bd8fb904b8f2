#pragma once
// The API's JSON: compact ASCII text written by hand (member order and
// escapes are part of the protocol), and a strict reader for the one member
// a show switch needs.

#include <QByteArray>
#include <QString>

// Text as a JSON string in quotes: quotation mark and backslash escaped, \b
// \t \n \f \r, every other code unit below 32 or above 127 as \u with four
// upper-case hex digits; "/" stays as it is. The result is plain ASCII.
QByteArray JsonString(const QString &Text);

// What a show-switch body holds.
enum class TShowMember {
    Missing, // the body is a JSON object without a usable "show"
    Text,    // "show" is a string or a number: Value holds its text
    Invalid, // not one JSON value, or not an object
};

// Parses Body as exactly one JSON value (RFC 8259; surrounding blanks
// allowed). For an object, the first member named exactly "show" counts:
// a string gives its text, a number the text it is written with; any other
// kind counts as Missing.
TShowMember ReadShowMember(const QString &Body, QString &Value);
