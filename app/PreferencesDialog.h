#pragma once

#include "convert/ConverterLook.h"
#include "convert/ConverterPool.h"

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace glyphpress {

class Prompts;
class SettingsStore;

// "Glyphpress Preferences": the look of the PNGs (face, size, colours,
// margin, wrapping, greyscale, pages, line numbers, tab width), kept in the settings (ConverterLook), with a
// live preview drawn by the converter itself, started as the batch starts
// its converters (ConverterPool) and never waited for: a change while one
// is drawing ends that one, and a converter that hangs holds up nothing.
class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    // converterProgram gives the converter to draw the preview with (empty:
    // none, and no preview); sampleFile is the selected row's file, whose
    // first lines the preview shows too (empty: none).
    PreferencesDialog(Prompts &prompts, SettingsStore &settings, std::function<QString()> converterProgram,
                      const QString &sampleFile, QWidget *parent = nullptr);
    ~PreferencesDialog() override;

    // The look the controls show, and setting them to one.
    ConverterLook look() const;
    void setLook(const ConverterLook &look);
    // The text the preview draws.
    QString previewText() const { return m_previewText; }

    void accept() override;

signals:
    // A preview was drawn (or the converter refused the look: the preview
    // then says why).
    void previewShown();

private:
    void buildControls();
    void chooseColour(QString &colour, const QString &title);
    void lookChanged();
    void startPreview();
    void takePreview();
    void showSwatches();
    QString previewPng() const;
    QString previewTextFile() const;

    Prompts &m_prompts;
    SettingsStore &m_settings;
    std::function<QString()> m_converterProgram;
    QString m_previewText;
    QString m_foreground;
    QString m_background;

    QComboBox *m_face = nullptr;
    QDoubleSpinBox *m_size = nullptr;
    QPushButton *m_foregroundButton = nullptr;
    QPushButton *m_backgroundButton = nullptr;
    QCheckBox *m_transparent = nullptr;
    QSpinBox *m_margin = nullptr;
    QCheckBox *m_wrap = nullptr;
    QSpinBox *m_columns = nullptr;
    QComboBox *m_wrapMode = nullptr;
    QCheckBox *m_grey = nullptr;
    QCheckBox *m_pages = nullptr;
    QSpinBox *m_pageLines = nullptr;
    QCheckBox *m_lineNumbers = nullptr;
    QSpinBox *m_tabWidth = nullptr;
    QLabel *m_preview = nullptr;

    QTimer m_previewDelay;
    // Named apart from the batches' "glyphpress-XXXXXX" folders, which a
    // batch's start sweeps away when nothing holds them.
    QTemporaryDir m_previewFolder{QDir::tempPath() + QStringLiteral("/glyphpress-preview-XXXXXX")};
    // The converter drawing the preview, and the look it draws; asked for
    // its answer on every tick of m_previewPoll while it draws.
    std::unique_ptr<ConverterPool> m_drawing;
    QTimer m_previewPoll;
    bool m_settingLook = false;
    int m_armedText = -1;  // the preview's removal on a signal (RemoveOnSignal's slots)
    int m_armedPicture = -1;
};

}  // namespace glyphpress
