#pragma once

namespace Jorv::UI {

// Whether every scroll bar of the program moves its content while its thumb is being
// dragged. Applied at once to the scroll bars that exist and to each new one when it is
// polished. Off until the settings say; main thread only.
bool ThumbTracking();
void SetThumbTracking(bool value);

} // namespace Jorv::UI
