#include <string>

#include "engine/Engine.h"

EditContext Engine::editContext() const
{
    return EditContext{isRunning(), transport_.generation(), recording_, false};
}

// An edit of the cells while stepped made the generation shown the painted
// pattern, which is played from its start again.
void Engine::settle(const EditContext& context)
{
    if (!context.keptStep)
        return;
    transport_.setGeneration(0);
    say("pattern: step kept");
}

void Engine::undo()
{
    leaveStepped();
    const UndoStep* step = song_.undo(isRunning());
    say(step != nullptr ? std::string("undo: ") + editName(step->kind) : std::string("nothing to undo"));
}

void Engine::redo()
{
    leaveStepped();
    const UndoStep* step = song_.redo(isRunning());
    say(step != nullptr ? std::string("redo: ") + editName(step->kind) : std::string("nothing to redo"));
}
