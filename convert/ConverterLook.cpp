#include "convert/ConverterLook.h"

#include "util/AppError.h"
#include "util/SettingsStore.h"

#include <QRegularExpression>

#include <algorithm>

namespace glyphpress {

namespace {

// "#rrggbb", any case; the result in lower case.
bool parseColour(const QString &text, QString &colour)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!hex.match(text).hasMatch())
        return false;
    colour = text.toLower();
    return true;
}

bool isGrey(const QString &colour)
{
    return colour.size() == 7 && colour.mid(1, 2) == colour.mid(3, 2) && colour.mid(3, 2) == colour.mid(5, 2);
}

// The number as the converter writes it: no trailing zeros ("12", "10.5").
QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

bool ConverterLook::greyPossible() const
{
    return isGrey(foreground) && (transparent() || isGrey(background));
}

LookReading readConverterLook(const SettingsStore &settings)
{
    LookReading reading;
    ConverterLook &look = reading.look;
    auto bad = [&](SettingKey key) { reading.badKeys << QString::fromLatin1(definitionOf(key).name); };
    auto value = [&](SettingKey key) { return settings.read(key).trimmed(); };

    // A family: printable text (it goes to the converter as it is, so a
    // family whose name ends in a number is one). No family's name is long:
    // a longer one is no family.
    if (const QString face = value(SettingKey::Face); !face.isEmpty()) {
        if (face.size() > ConverterLook::kMostFaceLength
            || face.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f]"))))
            bad(SettingKey::Face);
        else
            look.face = face;
    }
    // A plain decimal, as the converter reads one, of at least a pixel at
    // the converter's 96 dpi.
    if (const QString size = value(SettingKey::Size); !size.isEmpty()) {
        static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6})?$"));
        const double points = size.toDouble();
        if (decimal.match(size).hasMatch() && points >= ConverterLook::kLeastSize && points <= ConverterLook::kMostSize)
            look.size = points;
        else
            bad(SettingKey::Size);
    }
    if (const QString colour = value(SettingKey::Foreground);
        !colour.isEmpty() && !parseColour(colour, look.foreground))
        bad(SettingKey::Foreground);
    if (const QString colour = value(SettingKey::Background); !colour.isEmpty()) {
        if (colour.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0)
            look.background = QStringLiteral("transparent");
        else if (!parseColour(colour, look.background))
            bad(SettingKey::Background);
    }
    // A whole number within its range, into target; a key with anything
    // else is bad and keeps its standard.
    auto wholeNumber = [&](SettingKey key, int least, int most, int &target) {
        const QString text = value(key);
        if (text.isEmpty())
            return;
        bool ok = false;
        const int number = text.toInt(&ok);
        if (ok && number >= least && number <= most)
            target = number;
        else
            bad(key);
    };
    // A whole-number look option: its standard, or within its range.
    auto wholeOption = [&](SettingKey key, const look::WholeOption &option, int &target) {
        wholeNumber(key, static_cast<int>(std::min(option.standard, option.least)), static_cast<int>(option.most),
                    target);
    };
    wholeNumber(SettingKey::Margin, 0, ConverterLook::kMostMargin, look.margin);
    wholeOption(SettingKey::Columns, look::kColumns, look.columns);
    if (const QString wrap = value(SettingKey::Wrap); !wrap.isEmpty()) {
        if (wrap == QLatin1String("word") || wrap == QLatin1String("char"))
            look.wrapWords = wrap == QLatin1String("word");
        else
            bad(SettingKey::Wrap);
    }
    auto flag = [&](SettingKey key, bool &target) {
        const QString text = value(key);
        if (text.isEmpty())
            return;
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            target = true;
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
            bad(key);
    };
    flag(SettingKey::Grey, look.grey);
    wholeOption(SettingKey::PageLines, look::kPageLines, look.pageLines);
    flag(SettingKey::LineNumbers, look.lineNumbers);
    wholeOption(SettingKey::TabWidth, look::kTabWidth, look.tabWidth);
    return reading;
}

void writeConverterLook(SettingsStore &settings, const ConverterLook &look)
{
    const ConverterLook standard;
    // Each write rewrites the whole settings file: only the keys whose text
    // changes are written.
    auto store = [&](SettingKey key, const QString &text) {
        if (settings.read(key) != text)
            settings.write(key, text);
    };
    store(SettingKey::Face, look.face);
    store(SettingKey::Size, look.size == standard.size ? QString() : numberText(look.size));
    store(SettingKey::Foreground, look.foreground == standard.foreground ? QString() : look.foreground);
    store(SettingKey::Background, look.background == standard.background ? QString() : look.background);
    store(SettingKey::Margin, look.margin == standard.margin ? QString() : QString::number(look.margin));
    store(SettingKey::Columns, look.columns == 0 ? QString() : QString::number(look.columns));
    store(SettingKey::Wrap, look.columns == 0 || look.wrapWords ? QString() : QStringLiteral("char"));
    store(SettingKey::Grey, look.grey ? booleanText(true) : QString());
    store(SettingKey::PageLines, look.pageLines == 0 ? QString() : QString::number(look.pageLines));
    store(SettingKey::LineNumbers, look.lineNumbers ? booleanText(true) : QString());
    store(SettingKey::TabWidth, look.tabWidth == standard.tabWidth ? QString() : QString::number(look.tabWidth));
}

QStringList converterOptions(const ConverterLook &look)
{
    const ConverterLook standard;
    QStringList options;
    // The family and the size each as an option of its own: the family is
    // passed as it is, whatever its words.
    if (!look.face.isEmpty())
        options << QStringLiteral("--%1=").arg(QLatin1String(look::kFamilyName)) + look.face;
    if (look.size != standard.size)
        options << QStringLiteral("--%1=").arg(QLatin1String(look::kSizeName)) + numberText(look.size);
    if (look.foreground != standard.foreground)
        options << QStringLiteral("--foreground=") + look.foreground;
    if (look.background != standard.background)
        options << QStringLiteral("--background=") + look.background;
    if (look.margin != standard.margin)
        options << QStringLiteral("--margin=") + QString::number(look.margin);
    if (look.columns > 0)
        options << QStringLiteral("--columns=") + QString::number(look.columns)
                << (look.wrapWords ? QStringLiteral("--wrap=word") : QStringLiteral("--wrap=char"));
    if (look.grey && look.greyPossible())
        options << QStringLiteral("--grey");
    if (look.tabWidth != standard.tabWidth)
        options << QStringLiteral("--%1=").arg(QLatin1String(look::kTabWidth.name)) + QString::number(look.tabWidth);
    if (look.lineNumbers)
        options << QStringLiteral("--") + QLatin1String(look::kLineNumbersName);
    if (look.pageLines > 0)
        options << QStringLiteral("--%1=").arg(QLatin1String(look::kPageLines.name)) + QString::number(look.pageLines);
    return options;
}

}  // namespace glyphpress
