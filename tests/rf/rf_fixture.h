// Shared fixture of the RF window tests (window_fixture.h), with the RF
// page's cell arrays reached by name.
#pragma once

#include "hex_bytes.h"
#include "window_fixture.h"

#include "exchange/app_state.h"
#include "main/main_window.h"
#include "rf/rf_page.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace z60test {

class RfFixture : public SimWindowFixture<z60app::RfPage> {
protected:
    QLineEdit* cell(const char* array, int i) {
        return child<QLineEdit>(QStringLiteral("%1%2").arg(QLatin1String(array)).arg(i).toLatin1().constData());
    }
    void cells(const char* array, const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) cell(array, i)->setText(texts[i]);
    }
    QStringList cellTexts(const char* array, int n) {
        QStringList t;
        for (int i = 0; i < n; ++i) t << cell(array, i)->text();
        return t;
    }
};

} // namespace z60test
