// SPDX-License-Identifier: EUPL-1.2
#include "store/AnswerPlacement.h"

namespace wortava::store {

Placement placementOf(QuestionTable table) {
    return table == QuestionTable::Rechtschreibung ? Placement::LowDrawWrongLeft
                                                   : Placement::LowDrawCorrectLeft;
}

bool wrongAnswerLeft(Placement placement, float r) {
    if (placement == Placement::LowDrawWrongLeft)
        return r <= 0.5f;
    return !(r < 0.5f);
}

} // namespace wortava::store
