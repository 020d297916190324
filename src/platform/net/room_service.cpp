/*
 * Hands room operations to one RoomClient and returns its answers, holding no state but the
 * client_ pointer. RegionNames, Counts and SetMaxPlayers also reshape data on the way, so that
 * callers need neither the client's settings nor its message types. A default-constructed service
 * has a null client_, and it is used here without a check, so such a service must be replaced by
 * one built on a client before any call. The client is not owned and has to outlive the service.
 * The header only forward-declares RoomClient, so the full definition is needed here.
 */
#include "platform/net/room_service.h"

#include "platform/net/room_client.h"

namespace arena {

bool RoomService::ConnectToMaster(const std::string& host, uint16_t port) {
    return client_->ConnectToMaster(host, port);
}
bool RoomService::ConnectToRegion(const std::string& region) {
    return client_->ConnectToRegion(region);
}
bool RoomService::ConnectToBestRegion() {
    return client_->ConnectToBestRegion();
}
// Builds a fresh list on each call from the client's settings, so the caller may keep or change
// it. With no regions configured the list is empty.
std::vector<std::string> RoomService::RegionNames() const {
    std::vector<std::string> names;
    for (const auto& r : client_->settings().regions)
        names.push_back(r.name);
    return names;
}
bool RoomService::ReconnectToLobby() {
    return client_->ReconnectToLobby();
}
void RoomService::Disconnect() {
    client_->Disconnect();
}
void RoomService::SetOfflineMode(bool offline) {
    client_->SetOfflineMode(offline);
}
bool RoomService::OfflineMode() const {
    return client_->OfflineMode();
}
bool RoomService::IsConnected() const {
    return client_->IsConnected();
}
bool RoomService::IsConnectedAndReady() const {
    return client_->IsConnectedAndReady();
}
net::DisconnectCause RoomService::LastDisconnectCause() const {
    return client_->LastDisconnectCause();
}
int RoomService::Ping() const {
    return client_->Ping();
}
const std::string& RoomService::Region() const {
    return client_->Region();
}
// The braces fill ServiceCounts by position: players, in rooms, on master, rooms. The fields are
// all int, so a changed order in either place would still compile and silently swap the numbers.
net::ServiceCounts RoomService::Counts() const {
    const net::AppStats& s = client_->Stats();
    return {s.players, s.playersInRooms, s.playersOnMaster, s.rooms};
}
bool RoomService::ServerSilent() const {
    return client_->ServerSilent();
}
double RoomService::SecondsSinceHeard() const {
    return client_->SecondsSinceHeard();
}

bool RoomService::JoinLobby() {
    return client_->JoinLobby();
}
bool RoomService::LeaveLobby() {
    return client_->LeaveLobby();
}
bool RoomService::InLobby() const {
    return client_->InLobby();
}
const std::vector<net::RoomInfo>& RoomService::RoomList() const {
    return client_->RoomList();
}

// The result speaks for the request only. When the entry fails later, for instance because the
// master's room address cannot be parsed, RoomClient::NotifyFailure reports it through
// OnCreateRoomFailed.
bool RoomService::CreateRoom(const std::string& name, const net::RoomOptions& options) {
    return client_->CreateRoom(name, options);
}
bool RoomService::JoinRoom(const std::string& name) {
    return client_->JoinRoom(name);
}
bool RoomService::JoinRandomRoom(const net::Properties& expected, uint8_t maxPlayers) {
    return client_->JoinRandomRoom(expected, maxPlayers);
}
bool RoomService::LeaveRoom() {
    return client_->LeaveRoom();
}
bool RoomService::InRoom() const {
    return client_->InRoom();
}
bool RoomService::Rejoining() const {
    return client_->Rejoining();
}
int RoomService::ReconnectGrace() const {
    return client_->ReconnectGrace();
}
const net::NetworkRoom* RoomService::CurrentRoom() const {
    return client_->CurrentRoom();
}
const net::NetworkPlayer* RoomService::LocalPlayer() const {
    return client_->LocalPlayer();
}
const net::NetworkPlayer* RoomService::FindPlayer(int32_t actor) const {
    return client_->FindPlayer(actor);
}
const net::NetworkPlayer* RoomService::MasterClient() const {
    return client_->MasterClient();
}
bool RoomService::IsMasterClient() const {
    return client_->IsMasterClient();
}
int32_t RoomService::LocalActor() const {
    return client_->LocalActor();
}

bool RoomService::SetRoomProperties(const net::Properties& properties) {
    return client_->SetRoomProperties(properties);
}
bool RoomService::SetPlayerProperties(int32_t actor, const net::Properties& properties) {
    return client_->SetPlayerProperties(actor, properties);
}
void RoomService::SetNickname(const std::string& nickname) {
    client_->SetNickname(nickname);
}
const std::string& RoomService::Nickname() const {
    return client_->Nickname();
}
void RoomService::SetUserId(const std::string& userId) {
    client_->SetUserId(userId);
}
const std::string& RoomService::UserId() const {
    return client_->UserId();
}
bool RoomService::SetMasterClient(int32_t actor) {
    return client_->SetMasterClient(actor);
}
// Wraps the one number in the options message the client takes. Only maxPlayers is assigned, and
// the other fields keep the defaults of net::SetRoomOptions.
bool RoomService::SetMaxPlayers(uint8_t maxPlayers) {
    net::SetRoomOptions options;
    options.maxPlayers = maxPlayers;
    return client_->SetRoomOptions(options);
}
void RoomService::Flush() {
    client_->Flush();
}
bool RoomService::IsMessageQueueRunning() const {
    return client_->IsMessageQueueRunning();
}

}  // namespace arena
