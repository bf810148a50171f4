// What every form of the window shares: 8-bit texts of the system code page shown in and read
// from the widgets byte for byte, and the font the forms are laid out for.
#pragma once

#include <cstddef>
#include <string>

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

inline QString FromText(const std::string& text)
{
    // Latin-1 maps every byte to one character and back, so no byte of a report is lost.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The design sizes and positions assume this font; the fallbacks come closest on Linux.
inline QFont FormFont()
{
    return QFont(QStringList{"MS Sans Serif", "DejaVu Sans Condensed", "DejaVu Sans", "Sans Serif"}, 8);
}
