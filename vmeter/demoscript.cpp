// The engine's demo script lives apart from the protocol so the engine stays about bytes.
#include "vmeter/demodata.h"
#include "vmeter/engine.h"

namespace vmeter {

void Engine::setDemoScript()
{
    setScript(DemoReadings(), DemoHoldMs);
}

} // namespace vmeter
