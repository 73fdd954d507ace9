/*
 * Grades typed text by the field's rule: accepted, still able to become so, or refused outright.
 */
#include "setup/FieldValidator.h"

namespace setup {

QValidator::State FieldValidator::validate(QString& input, int&) const {
    const std::string text = input.toStdString();
    if (FieldRules::accepts(rule_, text)) return Acceptable;
    return FieldRules::mayBecomeAcceptable(rule_, text) ? Intermediate : Invalid;
}

}  // namespace setup
