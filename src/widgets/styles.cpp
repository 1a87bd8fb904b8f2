/*
 * ApplyAppStyle installs Fusion first and a matching palette after it, application-wide, while
 * ColorFromName turns colour names into fixed colours that do not depend on the chosen style.
 * Style names are compared exactly, including case.
 */
#include "styles.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

bool IsDarkStyle(const QString &StyleName) { return StyleName == QLatin1String("Windows10 Dark"); }

bool ApplyAppStyle(const QString &StyleName) {
    // An unknown name is turned away before anything is touched, so the style and palette in use
    // stay.
    if (StyleName != QLatin1String("Windows10 Dark") && StyleName != QLatin1String("Windows10"))
        return false;
    auto *style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!style)
        return false;
    // The application takes ownership of the style. This must come before the light branch, which
    // asks the style now in use for its standard palette.
    QApplication::setStyle(style);
    QPalette p;
    if (IsDarkStyle(StyleName)) {
        const QColor window(0x2B, 0x2B, 0x2B), base(0x19, 0x19, 0x19), text(0xF0, 0xF0, 0xF0);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, window);
        p.setColor(QPalette::ToolTipBase, QColor(0x09, 0x09, 0x19));
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::BrightText, Qt::red);
        p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Link, QColor(0x4C, 0xC2, 0xFF));
        p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
        // Setting a role without a group writes it for every group, so the disabled greys must
        // follow the general text colours or they would be overwritten.
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    } else {
        p = QApplication::style()->standardPalette();
        p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
        p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    }
    QApplication::setPalette(p);
    return true;
}

QColor ColorFromName(const QString &Name) {
    // Qt parses the hex form: "#FF8000" gives red 255, green 128, blue 0, and a malformed value
    // gives an invalid colour.
    if (Name.startsWith(QLatin1Char('#')))
        return QColor(Name);
    // The named colours are constants, so clWindow is white under the dark style too.
    if (Name == QLatin1String("clWindow"))
        return QColor(Qt::white);
    if (Name == QLatin1String("clBlack"))
        return QColor(Qt::black);
    if (Name == QLatin1String("clInfoBk"))
        return QColor(0xFF, 0xFF, 0xE1);
    if (Name == QLatin1String("clMaroon"))
        return QColor(0x80, 0x00, 0x00);
    if (Name == QLatin1String("clNavy"))
        return QColor(0x00, 0x00, 0x80);
    if (Name == QLatin1String("clBtnFace"))
        return QColor(0xF0, 0xF0, 0xF0);
    // Unknown and empty names end here; callers can tell by isValid().
    return QColor();
}
