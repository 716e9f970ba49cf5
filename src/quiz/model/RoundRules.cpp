// SPDX-License-Identifier: EUPL-1.2
#include "quiz/model/RoundRules.h"

#include "store/ResultsFormat.h"

namespace wortava::quiz {

const RoundRules& roundRules(store::QuestionTable table) {
    static const RoundRules kSpellingRules{
        .table = store::QuestionTable::Rechtschreibung,
        .loadStem = "Rechtschreibung",
        .answerStem = "Rechtschreibung",
        .replayStem = "Rechtschreibung",
        .placement = store::placementOf(store::QuestionTable::Rechtschreibung),
        .clampTarget = ClampTarget::LastRecord,
        .clampOrder = ClampOrder::AfterLastFirst,
        .hasPictures = true,
        .resultsSuffix = store::results::kSpellingSuffix,
        .blankBeforeWrongNumber = false,
    };
    static const RoundRules kGrammarRules{
        .table = store::QuestionTable::Grammatik,
        .loadStem = "Grammatik",
        .answerStem = "Grammatik",
        .replayStem = "Grammatik",
        .placement = store::placementOf(store::QuestionTable::Grammatik),
        .clampTarget = ClampTarget::FirstRecord,
        .clampOrder = ClampOrder::AfterLastFirst,
        .hasPictures = false,
        .resultsSuffix = store::results::kGrammarSuffix,
        .blankBeforeWrongNumber = true,
    };
    static const RoundRules kTensesRules{
        .table = store::QuestionTable::Zeiten,
        .loadStem = "Zeitformen",
        .answerStem = "Zeiten",
        .replayStem = "Zeitenformen",
        .placement = store::placementOf(store::QuestionTable::Zeiten),
        .clampTarget = ClampTarget::LastRecord,
        .clampOrder = ClampOrder::BeforeFirstFirst,
        .hasPictures = false,
        .resultsSuffix = store::results::kTensesSuffix,
        .blankBeforeWrongNumber = false,
    };
    switch (table) {
    case store::QuestionTable::Rechtschreibung:
        return kSpellingRules;
    case store::QuestionTable::Grammatik:
        return kGrammarRules;
    case store::QuestionTable::Zeiten:
        break;
    }
    return kTensesRules;
}

} // namespace wortava::quiz
