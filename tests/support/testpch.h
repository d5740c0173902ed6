// Precompiled header of the tests: QtTest and the widget classes most tests
// use. Loading it costs less than parsing them again in each test.
#pragma once

#ifdef __cplusplus
#include <QtTest>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#endif
