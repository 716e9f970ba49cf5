// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "quiz/QuizVariant.h"
#include "store/StoreError.h"

#include <QString>

namespace wortava::quiz {

// What a pupil can do about a failure they cannot fix themselves.
inline constexpr char16_t kAskTheTeacher[] = u"Bitte sag deiner Lehrerin oder deinem Lehrer Bescheid.";
// Opens the part of a pupil's message that is meant for the adult they fetch.
inline constexpr char16_t kForTheTeacher[] = u"Für die Lehrkraft: ";

// A pupil sentence first, then the store's own text for the adult. `opening` tells whether the
// quiz was starting (the exercise cannot start) or already running.
QString pupilStoreFailure(const store::StoreError& error, bool opening);

// A grammar or tenses table without questions, named as the menu names it.
QString pupilNoQuestions(const QuizVariant& variant);

} // namespace wortava::quiz
