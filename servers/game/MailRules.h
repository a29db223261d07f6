#pragma once

// The mail on the offline meta server.
//
// The server keeps each player's mailbox and pushes it whole when the
// player connects (the client never asks for it), after the mail whose
// deletion time has passed is deleted. A player's first connection brings
// the welcome mail: type 1 and template 1 of the mail database (its title
// and text are the template's terms) with WELCOME_GIFT as its reward, once
// per player. Reading ("MailMessages.Read") turns new mail read; collecting
// ("MailMessages.CollectReward") gives the mail's reward once and marks it
// collected, or deletes it when its template says so; every change is
// pushed. A request naming no mail, a mail the player does not have (or
// twice), a collected or expired one, or one without a reward, is refused
// with a text and changes nothing.

#include <array>
#include <cstdint>

#include "servers/game/MetaGame.h"

namespace Servers::Game {

constexpr int16_t WELCOME_MAIL_TYPE = 1;
constexpr int16_t WELCOME_MAIL_TEMPLATE = 1;

struct MailGift {
  int16_t ItemDescId;
  int32_t Count;
};
// The welcome mail's reward: coins and gems.
constexpr std::array<MailGift, 2> WELCOME_GIFT = {{{13, 2000}, {51, 100}}};

// `mail`: none sends no welcome mail (the mailbox still works).
void RegisterMailRules(RuleTable& rules, const Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions* mail);

}  // namespace Servers::Game
