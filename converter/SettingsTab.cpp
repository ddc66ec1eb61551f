/*
 * Each accessor holds the mutex for its whole copy, so no reader sees a half-assigned block.
 */
#include "converter/SettingsTab.h"

std::int16_t TSettingsTab::Get(std::size_t i) const {
  std::lock_guard lk(m_);
  return v_.at(i);
}

void TSettingsTab::Set(std::size_t i, std::int16_t value) {
  std::lock_guard lk(m_);
  v_.at(i) = value;
}

cmd::TSettingsValues TSettingsTab::Values() const {
  std::lock_guard lk(m_);
  return v_;
}

void TSettingsTab::Assign(const cmd::TSettingsValues& values) {
  std::lock_guard lk(m_);
  v_ = values;
}
