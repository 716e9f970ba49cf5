// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/AnswerPlacement.h"
#include "store/Questions.h"

namespace wortava::quiz {

enum class ClampTarget { LastRecord, FirstRecord };
enum class ClampOrder { AfterLastFirst, BeforeFirstFirst };

// What makes a round the spelling, grammar or tenses round, apart from its window.
struct RoundRules {
    store::QuestionTable table;
    // The caption's word before the question number: at opening, after an answer, at a new round.
    const char* loadStem;
    const char* answerStem;
    const char* replayStem;
    store::Placement placement; // store::placementOf(table): the worksheets place answers alike
    // Where the cursor goes when a move leaves it off the table's ends, and which end is tested first.
    ClampTarget clampTarget;
    ClampOrder clampOrder;
    bool hasPictures;
    const char* resultsSuffix;   // appended to the pupil's name to form the results file's name
    bool blankBeforeWrongNumber; // in the log line of a wrong answer
};

// The rules of the round over `table`: spelling, grammar or tenses.
const RoundRules& roundRules(store::QuestionTable table);

} // namespace wortava::quiz
