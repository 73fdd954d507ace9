#pragma once

#include <QValidator>

#include "setup/FieldRules.h"

namespace setup {

// A line edit's validator over a document key's rule: text outside the rule
// cannot be typed; text that may still become valid is intermediate.
class FieldValidator : public QValidator {
  public:
    FieldValidator(FieldRule rule, QObject* parent) : QValidator(parent), rule_(std::move(rule)) {}
    State validate(QString& input, int& pos) const override;

  private:
    FieldRule rule_;
};

}  // namespace setup
