#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"

// A receiver that does not override it takes no message.
void TOrlekReceiver::Dispatch(TOrlekMessage&) {}

TOrlekBroadcaster::TOrlekBroadcaster(plat::TComponent* owner) : plat::TComponent(owner) {}

void TOrlekBroadcaster::Subscribe(TOrlekReceiver* receiver) {
  if (receiver) receivers_.push_back(receiver);
}

void TOrlekBroadcaster::Broadcast(TOrlekMessage* msg) {
  if (!msg) return;
  // A snapshot: a receiver subscribed during the delivery does not shift the ones being served,
  // and only this call's record is ever handed out, so nothing outlives its sender.
  const std::vector<TOrlekReceiver*> receivers = receivers_;
  for (TOrlekReceiver* r : receivers) r->Dispatch(*msg);
}
