/*
 * Offers the languages found among the embedded translation files, plus Korean, as checkable menu
 * entries, and rewrites the opening words of a run's result lines in the chosen one. A triggered
 * entry goes through setLanguage, which loads the translation and moves the check mark; line then
 * reads that state for each line it is given. Lines already returned are not touched by a later
 * change.
 */
#include "run/ResultLanguageChoice.h"

#include "EstimationRun.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QWidget>

namespace {

const QString translations = QStringLiteral(":/i18n");
const QString fileStart = QStringLiteral("circle-area_");

// The words the result lines begin with, in the design's Korean: the translations' sources.
const char *const resultWords[] = {insideCountPrefix, areaPrefix, errorPrefix};

} // namespace

QStringList ResultLanguageChoice::languages()
{
    QStringList found{QStringLiteral("ko")};
    const QStringList files =
        QDir(translations).entryList({fileStart + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    // What stands between the prefix and the three characters of ".qm" is the language code:
    // "circle-area_de.qm" gives "de".
    for (const QString &file : files)
        found.append(file.mid(fileStart.size()).chopped(3));
    return found;
}

ResultLanguageChoice::ResultLanguageChoice(QWidget &window)
    : QObject(&window), group_(new QActionGroup(this))
{
    for (const QString &language : languages()) {
        // Each by its English name, and by its own where that is another: Korean (한국어).
        const QLocale locale(language);
        QString name = QLocale::languageToString(locale.language());
        const QString own = locale.nativeLanguageName();
        // German becomes "German (Deutsch)", while a native name such as "American English"
        // already contains "English" and adds nothing.
        if (!own.isEmpty() && !own.contains(name, Qt::CaseInsensitive))
            name += QStringLiteral(" (") + own + u')';
        auto *action = new QAction(name, this);
        action->setCheckable(true);
        action->setChecked(language == language_);
        action->setData(language);
        action->setObjectName(QStringLiteral("resultLanguage_") + language);
        group_->addAction(action);
        // Checking an action from code does not emit triggered, so chosen_ hears only of choices
        // made through the entry, and only when the language really changed.
        connect(action, &QAction::triggered, this, [this, language] {
            if (setLanguage(language) && chosen_)
                chosen_(language);
        });
        actions_.push_back(action);
    }
}

bool ResultLanguageChoice::setLanguage(const QString &language)
{
    if (language == language_)
        return false;
    if (language == QLatin1String("ko")) {
        static_cast<void>(translator_.load(QString()));
    } else if (!languages().contains(language) ||
               !translator_.load(fileStart + language, translations)) {
        // The click has already checked the refused entry, so the mark is put back on the one for
        // language_.
        if (QAction *current = languageAction(language_))
            current->setChecked(true);
        return false;
    }
    language_ = language;
    if (QAction *chosen = languageAction(language_))
        chosen->setChecked(true);
    return true;
}

QAction *ResultLanguageChoice::languageAction(const QString &language) const
{
    for (QAction *action : actions_)
        if (action->data().toString() == language)
            return action;
    return nullptr;
}

QString ResultLanguageChoice::line(const std::string &line) const
{
    if (language_ != QLatin1String("ko")) {
        for (const char *words : resultWords) {
            const std::string_view start = words;
            if (line.compare(0, start.size(), start) != 0)
                continue;
            const QString translated = translator_.translate("ResultLines", words);
            // Only the prefix is replaced; the rest, cut at the prefix's length in bytes, is kept
            // as the run wrote it. Without a translation the line stays whole.
            if (!translated.isEmpty())
                return translated + QString::fromStdString(line.substr(start.size()));
        }
    }
    return QString::fromStdString(line);
}

void ResultLanguageChoice::addTo(QMenu &menu) const
{
    QMenu *languages = menu.addMenu(QStringLiteral("Result Language"));
    for (QAction *action : actions_)
        languages->addAction(action);
}
