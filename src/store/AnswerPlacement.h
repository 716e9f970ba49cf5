// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Questions.h"

namespace wortava::store {

// Which answer a draw puts on the left (first) place: the quizzes and the printed worksheets share it.
enum class Placement { LowDrawWrongLeft, LowDrawCorrectLeft };

// The rule of the quiz that shows `table`'s questions.
Placement placementOf(QuestionTable table);

// True when the draw r in [0, 1) puts the wrong answer (column 2) on the left button. The tie r = 0.5
// puts the wrong answer left in both rules.
bool wrongAnswerLeft(Placement placement, float r);

} // namespace wortava::store
