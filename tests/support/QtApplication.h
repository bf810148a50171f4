// What the window test programs share: the one QApplication of the program, the way to reach a
// window's widgets by their object names, and the screenshot folder.
#pragma once

#include <errno.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QObject>
#include <QPixmap>
#include <QString>

#include "console/StartupUnit.h"

// Makes the application before the first test and deletes it after the last. A program with
// more to set up derives from it and calls SetUp first and TearDown last, so the windows of its
// environment live within the application's lifetime.
class TQtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        Arguments[0] = program_invocation_name;
        Application = std::make_unique<QApplication>(ArgumentCount, Arguments);
    }

    void TearDown() override { Application.reset(); }

private:
    // QApplication keeps references to both for its lifetime.
    int ArgumentCount = 1;
    char* Arguments[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> Application;
};

// The application around the program's registered challenges and candidates, for window tests
// over the real routines: the modules start after the application and stop before it.
class TQtModulesEnvironment : public TQtApplicationEnvironment {
public:
    void SetUp() override
    {
        TQtApplicationEnvironment::SetUp();
        InitializeModules();
    }
    void TearDown() override
    {
        FinalizeModules();
        TQtApplicationEnvironment::TearDown();
    }
};

// The child widget, action or menu of that name; a missing one fails the test.
template <class T>
T* Child(const QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(name);
    if (!child)
        throw std::runtime_error(std::string("no child ") + name);
    return child;
}

// Closed windows that free themselves go with the next pass of the message loop; tests take
// that pass at once.
inline void DeletePostedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Saves a picture of a window (QWidget::grab) as screenshots/<name>.png beside the test
// program, for a look at the layout.
inline bool SaveScreenshot(const QPixmap& picture, const char* name)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    return picture.save(folder + "/" + name + ".png");
}
