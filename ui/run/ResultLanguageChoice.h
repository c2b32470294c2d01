// The language of the result lines the window shows: the design's Korean (the default) or one
// of the translations built from translations/circle-area_<language>.ts into the program
// (Qt's translation system, :/i18n/circle-area_<language>.qm). A Result Language submenu
// chooses it; lines shown before a change stay as they were.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

class ResultLanguageChoice : public QObject {
public:
    explicit ResultLanguageChoice(QWidget &window);

    // ko and every language the program holds a translation for.
    static QStringList languages();

    const QString &language() const { return language_; }
    // False, changing nothing, for a language the program has no translation for.
    bool setLanguage(const QString &language);
    QAction *languageAction(const QString &language) const;

    // A result line in the chosen language: the words before its number translated.
    QString line(const std::string &line) const;

    void addTo(QMenu &menu) const;
    // Called after the user chose a language (not when setLanguage chose it).
    void setChosen(std::function<void(const QString &)> chosen) { chosen_ = std::move(chosen); }

private:
    QString language_ = QStringLiteral("ko");
    QTranslator translator_;
    QActionGroup *group_;
    std::vector<QAction *> actions_;
    std::function<void(const QString &)> chosen_;
};
