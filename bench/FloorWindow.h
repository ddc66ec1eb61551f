#pragma once
// The floor the window benchmarks are measured against: a bare Qt Widgets window of the main
// window's size whose one label changes ten times a second and nothing else, which is the least
// any window showing live values at that rate costs on the same display.

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

class TFloorWindow : public QWidget {
 public:
  static constexpr int kWidth = 394;
  static constexpr int kHeight = 689;
  static constexpr int kUpdateMs = 100;  // ten changes a second
  static constexpr int kValues = 1000;   // the label cycles through as many texts

  TFloorWindow() {
    setWindowTitle("floor");
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    label_->setAlignment(Qt::AlignCenter);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      count_ = (count_ + 1) % kValues;
      label_->setText(QString::number(count_ / 10.0, 'f', 1));
    });
    timer_.start(kUpdateMs);
  }

 private:
  QLabel* label_ = new QLabel("0.0", this);
  QTimer timer_;
  int count_ = 0;
};
