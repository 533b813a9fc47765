/*
 * Does the file work inside the temporary folder and reports problems as GoogleTest failures
 * instead of exceptions. ADD_FAILURE does not stop the test, so after a failure write() and
 * mkdir() still return the path, and a read() that cannot open its file returns empty bytes.
 */
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TempFolder::TempFolder() {
    if (!dir_.isValid()) {
        ADD_FAILURE() << "temporary folder: " << dir_.errorString().toStdString();
    }
}

QString TempFolder::filePath(const QString& name) const {
    return dir_.filePath(name);
}

QString TempFolder::write(const QString& name, const QByteArray& bytes) const {
    const QString path = filePath(name);
    QFile file(path);
    // A short write counts as a failure, not only an error result.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << name.toStdString();
    }
    return path;
}

QByteArray TempFolder::read(const QString& name) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << name.toStdString();
        return {};
    }
    return file.readAll();
}

bool TempFolder::exists(const QString& name) const {
    // A broken link counts as an entry too.
    return QFileInfo(filePath(name)).exists() || QFileInfo(filePath(name)).isSymLink();
}

QString TempFolder::mkdir(const QString& name) const {
    if (!QDir(path()).mkdir(name)) {
        ADD_FAILURE() << "cannot create folder " << name.toStdString();
    }
    return filePath(name);
}

QStringList TempFolder::names() const {
    // The System filter is needed for broken links, which Qt otherwise leaves out of the list.
    QStringList list =
        QDir(path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}
